/*
 * Gives tests a child process with its own mount namespace, in which folders can be made read-only
 * or size-limited. Whether that works on this machine is checked once and the answer is kept.
 */
#include "support/MountNamespace.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace zqtest {

namespace {

bool EnterPrivateNamespace() {
    // CLONE_NEWNS gives this process its own copy of the mount table.
    if (::unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Keep every mount made from here on inside this namespace.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace

int RunInMountNamespace(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        // Exit code 255 marks a failed setup, and the parent maps it to -1. A body that itself
        // returns 255, or -1 (whose low 8 bits are 255), therefore also reads as -1.
        if (!EnterPrivateNamespace()) {
            ::_exit(255);
        }
        const int result = body();
        std::fflush(nullptr);
        ::_exit(result & 0xFF);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    const int code = WEXITSTATUS(status);
    return code == 255 ? -1 : code;
}

// A non-root process gets its answer each time without forking. Otherwise one trial child runs,
// and its answer is kept for the rest of the process in a function-local static.
std::string PrivateMountUnavailableReason() {
    if (::geteuid() != 0) {
        return "the tests do not run as root";
    }
    static const std::string reason = [] {
        const int result = RunInMountNamespace([] { return 0; });
        return result == 0 ? std::string() : std::string("unshare(CLONE_NEWNS) is not permitted here");
    }();
    return reason;
}

bool BindReadOnly(const std::string& folder) {
    // The folder is first bind-mounted onto itself and then remounted with MS_RDONLY, because a
    // bind mount is not made read-only by the first call.
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        return false;
    }
    return ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool MountTmpfs(const std::string& folder, uint64_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    // Until the namespace ends, the tmpfs hides whatever the folder held.
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

}  // namespace zqtest
