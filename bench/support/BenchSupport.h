// What the benchmarks share: a scratch folder in memory, processor time and peak memory,
// and running another program.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zqbench {

// A folder of this process under /dev/shm (else the temporary folder), so that no disk
// is timed; made on first use, removed by RemoveWork.
const std::filesystem::path& Work();
void RemoveWork();

// Processor time (user and system) of a usage record, in seconds.
double CpuSeconds(const rusage& usage);
// Processor time of RUSAGE_SELF or RUSAGE_CHILDREN, in seconds.
double CpuSeconds(int who);
// This process's peak resident memory, in KiB.
long MaxRssKiB();

// Runs a program found on the PATH to its end; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& arguments);

}  // namespace zqbench
