#pragma once

#include <array>
#include <string>
#include <vector>

namespace ZQWC {

// One entry of the file dialogs' filter table.
struct CWaveFileFilter {
    int waveType;  // 0 RIFF WAVE, 1 AIFF, 2 any file
    const char* name;
    const char* extension;  // with its dot
};

// The filter table, in the order the dialogs list it. The save dialog offers the first
// kSaveFilterCount entries, the open dialog all of them.
inline constexpr std::array<CWaveFileFilter, 3> kWaveFileFilters = {{
    {0, "Windows RIFF Wave", ".wav"},
    {1, "Apple AIFF Wave", ".aif"},
    {2, "All Files", ".*"},
}};
inline constexpr int kSaveFilterCount = 2;
inline constexpr int kOpenFilterCount = static_cast<int>(kWaveFileFilters.size());

// One name|pattern pair of a filter string.
struct CNameFilter {
    std::string name;
    std::string pattern;
};

// Filter strings: name|pattern| pairs closed by one more "|". The open dialog's
// patterns are the entries' own, with `soundTypes` (the other kinds of file an import
// reads) between AIFF and every file; both save types list every file of the folder.
std::string OpenFilterString(const std::vector<CNameFilter>& soundTypes = {});
std::string SaveFilterString();
// The pairs of a filter string, up to its closing "|".
std::vector<CNameFilter> ParseFilterString(const std::string& filters);
// The toolkit's form of a pair: the name as shown, then the patterns in parentheses,
// with "*.*" (every file) written "*": "Windows RIFF Wave(*.wav) (*.wav)". The dialog
// shows only the part before the last parentheses.
std::string ToolkitNameFilter(const CNameFilter& filter);

// The 1-based filter index a dialog starts with, from the stored one: the save dialog
// turns 0 and anything above its two entries into 1; the open dialog anything that is
// not one of its `count` entries.
int SaveFilterIndex(int stored);
int OpenFilterIndex(int stored, int count = kOpenFilterCount);
// The table entry of a 1-based filter index; the first for one out of range.
const CWaveFileFilter& FilterEntry(int filterIndex);
// The default extension of a 1-based filter index: the entry's extension without its
// dot ("wav", "aif").
std::string DefaultExtension(int filterIndex);

}  // namespace ZQWC
