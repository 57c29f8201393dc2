/*
 * Turns SIGINT and SIGTERM into a recorded flag while a CInterruptGuard lives. Construction
 * installs the handler and saves the former actions, destruction puts those back, and
 * InterruptRequested and InterruptExitStatus read the flag.
 */
#include "cli/Interrupt.h"

namespace ZQCard {

namespace {

// Written only by the handler, and nothing in this file resets it, so it stays set after the guard
// ends.
volatile std::sig_atomic_t receivedSignal = 0;

void RememberSignal(int signal) { receivedSignal = signal; }

void Install(int signal, struct sigaction& former) {
    struct sigaction action {};
    action.sa_handler = RememberSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, &former);
}

}  // namespace

CInterruptGuard::CInterruptGuard() {
    Install(SIGINT, formerInterrupt_);
    Install(SIGTERM, formerTerminate_);
}

CInterruptGuard::~CInterruptGuard() {
    sigaction(SIGINT, &formerInterrupt_, nullptr);
    sigaction(SIGTERM, &formerTerminate_, nullptr);
}

bool InterruptRequested() { return receivedSignal != 0; }

// With no signal recorded, the status is that of SIGINT.
int InterruptExitStatus() { return 128 + (receivedSignal != 0 ? static_cast<int>(receivedSignal) : SIGINT); }

}  // namespace ZQCard
