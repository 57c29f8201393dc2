// zqcard: the command-line tool for ZQ-series recorder cards.

#include "cli/CommandLine.h"

int main(int argc, char** argv) { return ZQCard::RunCommandLine(argc, argv); }
