// zqcard: the command-line tool for ZQ-series recorder cards.

#include "cli/CommandLine.h"
#include "cli/Interrupt.h"

int main(int argc, char** argv) {
    // First of all, so that an early Ctrl-C cannot end the program half-way.
    ZQCard::InstallInterruptHandlers();
    return ZQCard::RunCommandLine(argc, argv);
}
