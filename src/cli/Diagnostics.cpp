/*
 * Writes the command line's messages to stderr, each prefixed with the program name, and turns
 * failures into exit statuses: a card operation's own result code, or ExitUsage for bad arguments.
 */
#include "cli/Diagnostics.h"

#include <cstdio>

namespace ZQCard {

void PrintMessage(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kProgramName, text.c_str()); }

int ReportFailure(const ZQApp::CResult& result) {
    // A result without a positive code or without a message is reported as plain "failed" with
    // status 1.
    const bool known = result.code > 0 && !result.message.empty();
    const std::string text = known ? result.message : std::string("failed");
    PrintMessage(result.detail.Empty() ? text : text + ": " + result.detail.Text());
    return known ? result.code : 1;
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
