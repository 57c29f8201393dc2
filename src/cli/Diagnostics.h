#pragma once

#include <string>

#include "base/ResultDetail.h"
#include "cardfs/CardVolume.h"
#include "cardfs/ResultCode.h"

namespace ZQCard {

inline constexpr const char* kProgramName = "zqcard";

// Exit statuses besides the result codes 1 to 20 of a failed card operation.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitUsage = 64,  // bad arguments, and outputs that would be overwritten
};

// Prints "zqcard: " and `text` as one line on stderr.
void PrintMessage(const std::string& text);

// Prints the message of a failed operation's result code, followed by its detail when
// there is one ("zqcard: Failed to write wave file.: /out/t.wav: Read-only file
// system"); returns the code as the exit status (a code without a message, which no
// failure stores, still fails with 1).
int ReportResult(ZQLib::ZQ::EResultCode code, const ZQLib::CResultDetail& detail = {});

// The same for the last operation of `volume`, in the words of its song: a refused
// sampling frequency names the song's own rate.
int ReportFailure(const ZQLib::ZQ::CCardVolume& volume);

// Prints a remark of an operation that succeeded, when there is one ("zqcard: note:
// /card/Kyntel/Zq0/SONG0001.ZQ0: an interrupted import into this song was undone; ...").
void ReportNote(const ZQLib::CResultDetail& note);

// Prints `text` and a pointer to the help of `command` (of the program when empty);
// returns ExitUsage.
int ReportUsageError(const std::string& text, const std::string& command = {});

}  // namespace ZQCard
