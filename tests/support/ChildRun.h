#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace zqtest {

// Runs `body` in a forked child and returns its exit status (0 to 255), or nothing when
// the child did not end within `limit` (it is then killed) or died of a signal. For
// code that might wait for ever, such as opening a named pipe: the test itself never
// hangs.
std::optional<int> RunInChildWithin(std::chrono::milliseconds limit, const std::function<int()>& body);

}  // namespace zqtest
