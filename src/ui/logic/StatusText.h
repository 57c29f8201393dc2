#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ZQLib::ZQ {
class CSong;
}

namespace ZQWC {

// A byte count as people read it: "512 bytes", "1.5 kB", "12.3 MB", "1.2 GB" (powers of
// 1000, one decimal above a thousand bytes).
std::string HumanSize(uint64_t bytes);

// One line of the status line: text, then a folder the user can open by clicking it,
// then more text. `folder` is empty when the line links nothing.
struct CStatusMessage {
    std::string before;
    std::string folder;
    std::string after;

    // The whole line as plain text.
    std::string Text() const { return before + folder + after; }
    bool operator==(const CStatusMessage&) const = default;
};

// What an export run did, output by output.
struct CExportSummary {
    std::string folder;                  // where the outputs went
    int written = 0;                     // outputs written to their end
    int skipped = 0;                     // outputs the user would not replace
    std::vector<std::string> cancelled;  // names of outputs stopped by the user, kept as far as they got
    std::string failed;                  // name of the output that failed and stopped the run; empty if none
};

// "Exported 9 files to /out", with what was cancelled, skipped or failed.
CStatusMessage ExportSummaryMessage(const CExportSummary& summary);

// What became of an import.
struct CImportSummary {
    std::string fileName;  // the source, without its folder
    std::string cells;     // "5/3", "1-2/4"
    enum class EEnd { Imported, Cancelled, Failed } end = EEnd::Imported;
    std::optional<uint16_t> take;  // the new take's number, when known
};

// The highest take number among the events of cell `cell` (0 to 63) of `song`: the take
// an import has just put there. Nothing for an empty cell.
std::optional<uint16_t> NewestTake(const ZQLib::ZQ::CSong& song, int cell);

// "Imported t.wav into 5/3 as take 7"; a cancel or a failure says the song is unchanged.
CStatusMessage ImportSummaryMessage(const CImportSummary& summary);

// The card's state beside the messages: "Write-protected · 1.2 GB free"; empty when no
// card is open.
std::string CardStateText(bool cardOpen, bool writeProtected, std::optional<uint64_t> freeBytes);

}  // namespace ZQWC
