#pragma once

#include <string>

#include "app/Result.h"
#include "base/ResultDetail.h"

namespace ZQCard {

inline constexpr const char* kProgramName = "zqcard";

// Exit statuses besides the result codes 1 to 20 of a failed card operation.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitUsage = 64,  // bad arguments, and outputs that would be overwritten
};

// Prints "zqcard: " and `text` as one line on stderr.
void PrintMessage(const std::string& text);

// Prints the message of a failed operation, followed by its detail when there is one
// ("zqcard: Failed to write wave file.: /out/t.wav: Read-only file system"); returns
// the result code as the exit status (a failure without a message, which no operation
// gives, still fails with 1).
int ReportFailure(const ZQApp::CResult& result);

// Prints a remark of an operation that succeeded, when there is one ("zqcard: note:
// /card/Kyntel/Zq0/SONG0001.ZQ0: an interrupted import into this song was undone; ...").
void ReportNote(const ZQLib::CResultDetail& note);

// Prints `text` and a pointer to the help of `command` (of the program when empty);
// returns ExitUsage.
int ReportUsageError(const std::string& text, const std::string& command = {});

}  // namespace ZQCard
