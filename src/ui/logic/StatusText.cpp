/*
 * Composes the texts of the status line: human-readable sizes, the outcome of an export or an
 * import, and the card's state. Export and import outcomes become CStatusMessage pieces, so a
 * folder can sit as a link between the text before and after it. NewestTake walks one cell's event
 * chain through the song's slot table to find the take an import has just added.
 */
#include "ui/logic/StatusText.h"

#include <array>
#include <cstdio>

#include "cardfs/Song.h"

namespace ZQWC {

namespace {

// Only exactly 1 takes the singular.
std::string Files(int count) { return std::to_string(count) + (count == 1 ? " file" : " files"); }

}  // namespace

std::string HumanSize(uint64_t bytes) {
    // Counts below 1000 are shown exactly, with no unit.
    if (bytes < 1000) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    static constexpr std::array<const char*, 6> kUnits = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    size_t unit = 0;
    // 999.95 would print as 1000.0: it moves to the next unit as well.
    while (value >= 999.95 && unit + 1 < kUnits.size()) {
        value /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f %s", value, kUnits[unit]);
    return text;
}

CStatusMessage ExportSummaryMessage(const CExportSummary& summary) {
    CStatusMessage message;
    std::vector<std::string> notes;
    for (const std::string& name : summary.cancelled) {
        notes.push_back(name + " cancelled, the part written is kept");
    }
    if (summary.skipped > 0) {
        notes.push_back(std::to_string(summary.skipped) + " skipped");
    }
    // Cancelled outputs count as kept because their partial files remain: 3 written and 1
    // cancelled read "Exported 4 files".
    const int kept = summary.written + static_cast<int>(summary.cancelled.size());
    if (!summary.failed.empty()) {
        message.before = "Export stopped at " + summary.failed + ": " + Files(kept) + " written";
    } else if (kept == 0) {
        message.before = "Nothing exported";
    } else {
        message.before = "Exported " + Files(kept);
    }
    // The folder is linked only when something landed there; " to " goes into before, so Text()
    // reads "Exported 4 files to /out".
    if (kept > 0) {
        message.before += " to ";
        message.folder = summary.folder;
    }
    if (!notes.empty()) {
        std::string joined;
        for (const std::string& note : notes) {
            joined += (joined.empty() ? "" : "; ") + note;
        }
        // Notes follow the folder in parentheses, "... to /out (2 skipped)", or, with nothing
        // kept, a colon: "Nothing exported: 2 skipped".
        message.after = kept > 0 ? " (" + joined + ")" : ": " + joined;
    }
    return message;
}

std::optional<uint16_t> NewestTake(const ZQLib::ZQ::CSong& song, int cell) {
    // An out-of-range cell gives nothing, as an empty cell does.
    if (cell < 0 || cell >= song.CellCount()) {
        return std::nullopt;
    }
    const ZQLib::ZQ::CEventList& list = song.cells[static_cast<size_t>(cell)];
    std::optional<uint16_t> newest;
    uint16_t slot = list.head;
    // The count bounds the walk: a loaded table's lists are sound, but nothing here
    // relies on it.
    for (uint32_t i = 0; i < list.count && song.IsValidSlot(slot); ++i) {
        const ZQLib::ZQ::CTakeEvent& event = song.slots[slot];
        // The highest take wins whatever the chain's order; an empty chain or an invalid head slot
        // leaves nothing.
        if (!newest || event.take > *newest) {
            newest = event.take;
        }
        slot = event.next;
    }
    return newest;
}

CStatusMessage ImportSummaryMessage(const CImportSummary& summary) {
    CStatusMessage message;
    switch (summary.end) {
    case CImportSummary::EEnd::Imported:
        message.before = "Imported " + summary.fileName + " into " + summary.cells;
        // The take is named only when an import succeeds and its number is known.
        if (summary.take) {
            message.before += " as take " + std::to_string(*summary.take);
        }
        break;
    case CImportSummary::EEnd::Cancelled:
        message.before =
            "Import of " + summary.fileName + " into " + summary.cells + " cancelled; the song is unchanged";
        break;
    case CImportSummary::EEnd::Failed:
        message.before = "Import of " + summary.fileName + " into " + summary.cells + " failed; the song is unchanged";
        break;
    }
    return message;
}

std::string CardStateText(bool cardOpen, bool writeProtected, std::optional<uint64_t> freeBytes) {
    if (!cardOpen) {
        return {};
    }
    // A writable card with no known free size gives an empty text even though a card is open.
    std::string text = writeProtected ? "Write-protected" : "";
    if (freeBytes) {
        // The middle dot is added only when both parts are present.
        text += (text.empty() ? "" : " \u00b7 ") + HumanSize(*freeBytes) + " free";
    }
    return text;
}

}  // namespace ZQWC
