#pragma once

#include <csignal>

namespace ZQCard {

// While a guard lives, Ctrl-C (SIGINT) and SIGTERM do not end the program: they ask the
// running conversion to stop before its next block, like the window program's Cancel
// button, so that an export keeps a valid shortened file and an import leaves the card
// as it was. Interrupted system calls are restarted, so no file operation fails because
// of the signal; none of them waits for long, as only regular files are opened. Outside
// the guards the signals end the program at once, as usual: nothing is being written
// then.
class CInterruptGuard {
public:
    CInterruptGuard();
    ~CInterruptGuard();
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

private:
    struct sigaction formerInterrupt_ {};
    struct sigaction formerTerminate_ {};
};

// Whether one of the signals arrived while a guard lived.
bool InterruptRequested();

// The exit status of a program ended by that signal: 128 + its number (130 for Ctrl-C).
int InterruptExitStatus();

}  // namespace ZQCard
