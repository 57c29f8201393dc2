#pragma once

namespace ZQCard {

// Parses the command line and runs the chosen command; returns the exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace ZQCard
