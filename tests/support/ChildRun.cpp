/*
 * Runs a callable in a forked child and polls for its exit every 2 ms until a steady-clock
 * deadline. When time runs out the child is killed and reaped.
 */
#include "support/ChildRun.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace zqtest {

std::optional<int> RunInChildWithin(std::chrono::milliseconds limit, const std::function<int()>& body) {
    // Flushing before the fork keeps buffered output from being written twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        // _exit skips the atexit handlers and static destructors of the parent's copy. Only the
        // low 8 bits of the result survive, so 256 reads back as 0.
        const int result = body();
        std::fflush(nullptr);
        ::_exit(result & 0xFF);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        // The kill is followed by a blocking wait so that the child does not stay behind as a
        // zombie.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

}  // namespace zqtest
