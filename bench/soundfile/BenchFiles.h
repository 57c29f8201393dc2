// What both sound file benchmarks share: a scratch folder in memory, processor time and
// peak memory, running sox, and the ten-minute test signal sox makes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zqbench {

// Seconds of the test signal.
inline constexpr int kSeconds = 600;

// A folder of this process under /dev/shm (else the temporary folder), so that no disk
// is timed; made on first use, removed by RemoveWork.
const std::filesystem::path& Work();
void RemoveWork();

// Processor time (user and system) of RUSAGE_SELF or RUSAGE_CHILDREN, in seconds.
double CpuSeconds(int who);
// This process's peak resident memory, in KiB.
long MaxRssKiB();

// Runs a program found on the PATH to its end; true when it exits with 0.
bool RunProgram(const std::vector<std::string>& arguments);

// Work()/name: kSeconds of music-like stereo (two tones and pink noise, well below full
// scale) at `rate` Hz and `bits` bits, made by sox unless it is there already.
std::filesystem::path MakeTestSignal(const std::string& name, int rate, int bits);

}  // namespace zqbench
