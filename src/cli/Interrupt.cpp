#include "cli/Interrupt.h"

#include <csignal>

namespace ZQCard {

namespace {

volatile std::sig_atomic_t receivedSignal = 0;

void RememberSignal(int signal) { receivedSignal = signal; }

void Install(int signal) {
    struct sigaction action {};
    action.sa_handler = RememberSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallInterruptHandlers() {
    Install(SIGINT);
    Install(SIGTERM);
}

bool InterruptRequested() { return receivedSignal != 0; }

int InterruptExitStatus() { return 128 + (receivedSignal != 0 ? static_cast<int>(receivedSignal) : SIGINT); }

}  // namespace ZQCard
