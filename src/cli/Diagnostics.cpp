#include "cli/Diagnostics.h"

#include <cstdio>

namespace ZQCard {

void PrintMessage(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str()); }

namespace {

int Report(ZQLib::ZQ::EResultCode code, const std::string& message, const ZQLib::CResultDetail& detail) {
    const bool known = code > 0 && !message.empty();
    const std::string text = known ? message : std::string("failed");
    PrintMessage(detail.Empty() ? text : text + ": " + detail.Text());
    return known ? code : 1;
}

}  // namespace

int ReportResult(ZQLib::ZQ::EResultCode code, const ZQLib::CResultDetail& detail) {
    return Report(code, ZQLib::ZQ::GetResultMessage(code), detail);
}

int ReportFailure(const ZQLib::ZQ::CCardVolume& volume) {
    return Report(volume.lastResult, volume.LastMessage(), volume.lastDetail);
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
