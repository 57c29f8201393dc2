#pragma once

namespace ZQCard {

// Ctrl-C (SIGINT) and SIGTERM do not end the program at once: they ask the running
// conversion to stop before its next block, like the window program's Cancel button,
// so that an export keeps a valid shortened file and an import leaves the card as it
// was. Interrupted system calls are restarted, so no file operation fails because of
// the signal.
void InstallInterruptHandlers();

// Whether one of the signals arrived since the handlers were installed.
bool InterruptRequested();

// The exit status of a program ended by that signal: 128 + its number (130 for Ctrl-C).
int InterruptExitStatus();

}  // namespace ZQCard
