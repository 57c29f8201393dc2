#pragma once

// Runs the built zqcard as a user runs it: a separate process with its own stdout and
// stderr, its exit status, and signals sent to it from outside.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace clitest {

// What a finished run left: its exit status (the negative signal number when a signal
// ended it) and what it printed.
struct CRunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The zqcard program under test, and the build folder that holds it.
std::string ZqcardPath();
std::string BuildDirectory();

// One running program. Its stdin is /dev/null; stdout and stderr go to files, so that
// a long output never blocks it. It has the test's environment, with `environment`
// ("NAME=value" each) set on top.
class CChildProcess {
public:
    explicit CChildProcess(const std::vector<std::string>& command, const std::filesystem::path& workingDirectory = {},
                           const std::vector<std::string>& environment = {});
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool IsRunning();
    void Signal(int signal) const;
    // Waits for the end (at most two minutes, then kills it and reports status -9).
    CRunResult Wait();

private:
    zqtest::TempDir captures_;
    pid_t pid_ = -1;
    int waitStatus_ = 0;
    bool ended_ = false;
};

// Waits until `ready` holds while the child still runs; false when it ended first or a
// minute passed.
bool WaitWhileRunning(CChildProcess& child, const std::function<bool()>& ready);

// zqcard with `arguments`, as a command for CChildProcess.
std::vector<std::string> ZqcardCommand(const std::vector<std::string>& arguments);

// Runs zqcard with `arguments` to its end.
CRunResult RunZqcard(const std::vector<std::string>& arguments, const std::filesystem::path& workingDirectory = {},
                     const std::vector<std::string>& environment = {});

}  // namespace clitest
