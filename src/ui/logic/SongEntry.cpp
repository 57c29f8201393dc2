/*
 * Builds the song selector's entries from a song list: each song becomes one text line, "number:
 * name", carrying its number, and the entries are ordered by that text.
 */
#include "ui/logic/SongEntry.h"

#include <algorithm>
#include <cstdio>

namespace ZQWC {

std::string SongEntryText(const ZQLib::ZQ::CSongInfo& info) {
    char number[8];
    // %04u pads to at least four digits; a number above 9999 prints in full and fits the buffer.
    std::snprintf(number, sizeof(number), "%04u", static_cast<unsigned>(info.number));
    std::string text = std::string(number) + ": ";
    for (size_t i = 0; i < info.name.size() && info.name[i] != '\0'; ++i) {
        text += info.name[i];
    }
    return text;
}

std::vector<CSongEntry> SongEntries(const ZQLib::ZQ::CSongList& songs) {
    std::vector<CSongEntry> entries;
    entries.reserve(songs.size());
    for (const auto& [number, info] : songs) {
        entries.push_back({SongEntryText(info), number});
    }
    // Since the text starts with the zero-padded number, numbers up to 9999 sort numerically; the
    // stable sort keeps list order for equal texts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CSongEntry& a, const CSongEntry& b) { return a.text < b.text; });
    return entries;
}

}  // namespace ZQWC
