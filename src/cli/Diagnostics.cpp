#include "cli/Diagnostics.h"

#include <cstdio>

namespace ZQCard {

void PrintMessage(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str()); }

int ReportResult(ZQLib::ZQ::EResultCode code) {
    const char* message = ZQLib::ZQ::GetResultMessage(code);
    if (code <= 0 || *message == '\0') {
        PrintMessage("failed");
        return 1;
    }
    PrintMessage(message);
    return code;
}

int ReportUsageError(const std::string& text, const std::string& command) {
    PrintMessage(text);
    const std::string help = command.empty() ? std::string(kProgramName) : std::string(kProgramName) + " " + command;
    std::fprintf(stderr, "Try '%s --help' for more information.\n", help.c_str());
    return ExitUsage;
}

}  // namespace ZQCard
