#include "cli/Diagnostics.h"

#include <cstdio>

namespace ZQCard {

void PrintMessage(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str()); }

int ReportResult(ZQLib::ZQ::EResultCode code, const ZQLib::CResultDetail& detail) {
    const char* message = ZQLib::ZQ::GetResultMessage(code);
    const std::string text = code <= 0 || *message == '\0' ? std::string("failed") : std::string(message);
    PrintMessage(detail.Empty() ? text : text + ": " + detail.Text());
    return code <= 0 || *message == '\0' ? 1 : code;
}

void ReportNote(const ZQLib::CResultDetail& note) {
    if (!note.Empty()) {
        PrintMessage("note: " + note.Text());
    }
}

int ReportUsageError(const std::string& text, const std::string& command) {
    PrintMessage(text);
    const std::string help = command.empty() ? std::string(kProgramName) : std::string(kProgramName) + " " + command;
    std::fprintf(stderr, "Try '%s --help' for more information.\n", help.c_str());
    return ExitUsage;
}

}  // namespace ZQCard
