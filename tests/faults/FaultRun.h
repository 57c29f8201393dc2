#pragma once

// Running zqcard under the fault library (FaultInject.cpp), and reading what it traced.

#include <filesystem>
#include <string>
#include <vector>

namespace faulttest {

// One counted call of the fault library's trace.
struct CCall {
    long number = 0;
    std::string call;  // write, pwrite, fsync, fdatasync, ftruncate, rename, unlink, fails
    std::string path;
};

std::vector<CCall> ReadTrace(const std::filesystem::path& path);

bool IsFlush(const CCall& call);
bool IsWrite(const CCall& call);
std::string NameOf(const std::string& path);

// The environment of a zqcard run with `faults` ("ZQ_FAULT_...=value"): the fault
// library loaded (behind the sanitizer runtime when zqcard has one), counting the calls
// on files below `root`, and the rollback journals kept in `state`.
std::vector<std::string> FaultEnvironment(std::vector<std::string> faults, const std::filesystem::path& root,
                                          const std::filesystem::path& state);

}  // namespace faulttest
