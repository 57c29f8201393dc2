#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zqtest {

// Real faults for tests: a write-protected card is a read-only bind mount, a full disk
// a small tmpfs. Both are made in a private mount namespace of a child process, so
// nothing outside the test sees them.

// Why private mounts cannot be made on this machine (not root, no namespaces), or an
// empty text when they can.
std::string PrivateMountUnavailableReason();

// Runs `body` in a forked child that has its own mount namespace and returns what
// `body` returned, or -1 when the child could not be set up or died.
int RunInMountNamespace(const std::function<int()>& body);

// Inside RunInMountNamespace: makes `folder` read-only in place.
bool BindReadOnly(const std::string& folder);
// Inside RunInMountNamespace: mounts an empty tmpfs of `bytes` bytes on `folder`.
bool MountTmpfs(const std::string& folder, uint64_t bytes);

}  // namespace zqtest

// Skips the current test, saying why, when private mounts cannot be made.
#define ZQ_REQUIRE_PRIVATE_MOUNTS()                                             \
    do {                                                                        \
        const std::string zqReason = ::zqtest::PrivateMountUnavailableReason(); \
        if (!zqReason.empty())                                                  \
            GTEST_SKIP() << "needs private mounts: " << zqReason;               \
    } while (0)
