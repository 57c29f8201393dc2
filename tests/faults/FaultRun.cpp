/*
 * Parses the fault library's trace back into calls, and builds the environment that loads that
 * library into a zqcard run. Trace lines are read as a number, a call name, then the rest of the
 * line as the path.
 */
#include "FaultRun.h"

#include <fstream>
#include <sstream>

#if !defined(ZQ_FAULT_LIBRARY) || !defined(ZQ_SANITIZER_RUNTIME)
#error "ZQ_FAULT_LIBRARY must name the fault library, ZQ_SANITIZER_RUNTIME the sanitizer runtime or nothing"
#endif

namespace fs = std::filesystem;

namespace faulttest {

std::vector<CCall> ReadTrace(const fs::path& path) {
    std::vector<CCall> calls;
    // A missing trace file reads as no lines, so the result is then empty.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CCall call;
        fields >> call.number >> call.call;
        // The path is the rest of the line after the spaces, so "3 fsync /a b/c" keeps the path
        // "/a b/c".
        std::getline(fields >> std::ws, call.path);
        calls.push_back(call);
    }
    return calls;
}

bool IsFlush(const CCall& call) { return call.call == "fsync" || call.call == "fdatasync"; }

bool IsWrite(const CCall& call) { return call.call == "write" || call.call == "pwrite"; }

std::string NameOf(const std::string& path) { return fs::path(path).filename().string(); }

std::vector<std::string> FaultEnvironment(std::vector<std::string> faults, const fs::path& root,
                                          const fs::path& state) {
    std::string preload = ZQ_FAULT_LIBRARY;
    if (!std::string(ZQ_SANITIZER_RUNTIME).empty()) {
        // A named sanitizer runtime goes first in the preload list, before the fault library.
        preload = std::string(ZQ_SANITIZER_RUNTIME) + ":" + preload;
    }
    faults.push_back("LD_PRELOAD=" + preload);
    faults.push_back("ZQ_FAULT_ROOT=" + root.string());
    faults.push_back("XDG_STATE_HOME=" + state.string());
    return faults;
}

}  // namespace faulttest
