/*
 * Starts a command as a separate process with fork and execve. Its stdin is /dev/null, and stdout
 * and stderr go to files in a temporary folder that the object owns. Its environment is the test's
 * own, with given variables put in place of any of the same name. The object keeps the child's pid
 * and reaps it once, through IsRunning, Wait or the destructor. After that `ended_` stops any
 * further waitpid or kill on the pid. Wait polls until the end or a two-minute deadline and
 * returns the exit status together with both captured outputs. RunZqcard and ZqcardCommand build
 * zqcard runs on top of it.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "support/Files.h"

#if !defined(ZQCARD_PATH) || !defined(ZQ_BUILD_DIRECTORY)
#error "ZQCARD_PATH and ZQ_BUILD_DIRECTORY must name the program under test and its build"
#endif

namespace clitest {

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    const std::vector<uint8_t> bytes = zqtest::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

// Both macros come from the build, and the #error above stops a build without them.
std::string ZqcardPath() { return ZQCARD_PATH; }
std::string BuildDirectory() { return ZQ_BUILD_DIRECTORY; }

// Everything the child needs is made before the fork, so that the child only calls
// functions that are safe there.
CChildProcess::CChildProcess(const std::vector<std::string>& command, const fs::path& workingDirectory,
                             const std::vector<std::string>& environment) {
    // The pointers point into `command`, which outlives the execve because the child runs it
    // inside this constructor's frame.
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // The test's environment, each variable of `environment` in place of its former value.
    std::vector<std::string> variables(environment.begin(), environment.end());
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable = *entry;
        // The name keeps its '=', so "PATH=" never matches a variable named "PATHEXT".
        const std::string name = variable.substr(0, variable.find('=') + 1);
        bool replaced = false;
        for (const std::string& set : environment) {
            replaced = replaced || set.compare(0, name.size(), name) == 0;
        }
        if (!replaced) {
            variables.push_back(variable);
        }
    }
    std::vector<char*> envp;
    for (const std::string& variable : variables) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
    // Every string the child uses is made before the fork, so the child does no allocation.
    const std::string outPath = (captures_.path() / "out").string();
    const std::string errPath = (captures_.path() / "err").string();
    const std::string directory = workingDirectory.string();
    pid_ = ::fork();
    if (pid_ == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 reports a setup failure in the child, told apart from 127 when execve fails.
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
            ::_exit(126);
        }
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
            ::_exit(126);
        }
        sigset_t nothing;
        sigemptyset(&nothing);
        ::sigprocmask(SIG_SETMASK, &nothing, nullptr);  // the test's own mask must not keep signals away
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // When the fork fails, the throw leaves the object unconstructed, so the destructor never
    // kills pid -1.
    if (pid_ < 0) {
        throw std::runtime_error("cannot fork");
    }
}

CChildProcess::~CChildProcess() {
    // A child still running, or ended but not yet reaped, is killed and reaped, so no run outlives
    // its test and no zombie is left.
    if (!ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &waitStatus_, 0);
    }
}

bool CChildProcess::IsRunning() {
    // With WNOHANG, waitpid returns 0 while the child runs. Once it has reaped the child, `ended_`
    // keeps the reused pid from being waited on again.
    if (!ended_ && ::waitpid(pid_, &waitStatus_, WNOHANG) == pid_) {
        ended_ = true;
    }
    return !ended_;
}

void CChildProcess::Signal(int signal) const {
    // After reaping, the pid may belong to another process, so no signal is sent.
    if (!ended_) {
        ::kill(pid_, signal);
    }
}

CRunResult CChildProcess::Wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (IsRunning()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &waitStatus_, 0);
            ended_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    CRunResult result;
    // A signalled end becomes negative, so SIGKILL gives -9. Any other status keeps the default
    // -1.
    if (WIFEXITED(waitStatus_)) {
        result.status = WEXITSTATUS(waitStatus_);
    } else if (WIFSIGNALED(waitStatus_)) {
        result.status = -WTERMSIG(waitStatus_);
    }
    // The files are read only after the end, so they hold all the output.
    result.out = ReadText(captures_.path() / "out");
    result.err = ReadText(captures_.path() / "err");
    return result;
}

bool WaitWhileRunning(CChildProcess& child, const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // The running check comes first, so a child that already ended gives false even when `ready`
    // would now hold.
    while (child.IsRunning() && std::chrono::steady_clock::now() < deadline) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

std::vector<std::string> ZqcardCommand(const std::vector<std::string>& arguments) {
    // execve does no PATH search, so the command starts with the program's full path.
    std::vector<std::string> command = {ZqcardPath()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

CRunResult RunZqcard(const std::vector<std::string>& arguments, const fs::path& workingDirectory,
                     const std::vector<std::string>& environment) {
    // The temporary object is destroyed after Wait has reaped the child, so its destructor kills
    // nothing.
    return CChildProcess(ZqcardCommand(arguments), workingDirectory, environment).Wait();
}

}  // namespace clitest
