#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cardfs/SongList.h"

namespace ZQWC {

// One entry of the song selector.
struct CSongEntry {
    std::string text;     // "0001: MY SONG"
    uint16_t number = 0;  // the entry's data
    bool operator==(const CSongEntry&) const = default;
};

// The song's number, zero-padded to four digits, ": ", and its whole name, ending early
// at a NUL.
std::string SongEntryText(const ZQLib::ZQ::CSongInfo& info);

// The entries for a song list, sorted by their text as the selector keeps them.
std::vector<CSongEntry> SongEntries(const ZQLib::ZQ::CSongList& songs);

}  // namespace ZQWC
