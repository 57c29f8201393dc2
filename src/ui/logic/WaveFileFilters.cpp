/*
 * Builds the file dialogs' filter strings from the filter table and reads such strings back into
 * name and pattern pairs. It also turns a pair into the toolkit's filter text. Stored 1-based
 * filter indices are mapped onto table entries and default extensions, and any index out of range
 * falls back to the first entry.
 */
#include "ui/logic/WaveFileFilters.h"

namespace ZQWC {

namespace {

constexpr char kSeparator = '|';
constexpr const char* kEveryFile = "*.*";

std::string PatternText(const CWaveFileFilter& entry) { return std::string("*") + entry.extension; }

std::string NameText(const CWaveFileFilter& entry) { return std::string(entry.name) + "(" + PatternText(entry) + ")"; }

}  // namespace

std::string OpenFilterString(const std::vector<CNameFilter>& soundTypes) {
    std::string filters;
    for (const CWaveFileFilter& entry : kWaveFileFilters) {
        // Only the last entry (every file) matches, so the caller's sound types come just before
        // it: WAV, AIFF, the sound types, then All Files.
        if (entry.waveType == kWaveFileFilters.back().waveType) {
            for (const CNameFilter& type : soundTypes) {
                filters += type.name + kSeparator + type.pattern + kSeparator;
            }
        }
        filters += NameText(entry) + kSeparator + PatternText(entry) + kSeparator;
    }
    // The extra separator closes the list with "||", where ParseFilterString stops.
    return filters + kSeparator;
}

std::string SaveFilterString() {
    std::string filters;
    for (int i = 0; i < kSaveFilterCount; ++i) {
        filters += NameText(kWaveFileFilters[i]) + kSeparator + kEveryFile + kSeparator;
    }
    return filters + kSeparator;
}

std::vector<CNameFilter> ParseFilterString(const std::string& filters) {
    std::vector<CNameFilter> pairs;
    size_t at = 0;
    while (at < filters.size()) {
        const size_t nameEnd = filters.find(kSeparator, at);
        if (nameEnd == std::string::npos || nameEnd == at) {
            break;  // the closing "|", or a string without one
        }
        const size_t patternEnd = filters.find(kSeparator, nameEnd + 1);
        if (patternEnd == std::string::npos) {
            break;
        }
        // For "WAV|*.wav||" this takes {"WAV", "*.wav"} and sets `at` to 10; the separator found
        // there sits at `at` itself, so the loop ends.
        pairs.push_back({filters.substr(at, nameEnd - at), filters.substr(nameEnd + 1, patternEnd - nameEnd - 1)});
        at = patternEnd + 1;
    }
    return pairs;
}

std::string ToolkitNameFilter(const CNameFilter& filter) {
    // Patterns are separated by ";" in a filter string, by spaces in the toolkit's form.
    std::string patterns;
    size_t at = 0;
    // The `<=` lets the last pattern, which has no ";" after it, be taken with end set to the
    // size: "*.wav;*.aif" gives "*.wav *.aif", and an empty pattern gives "()".
    while (at <= filter.pattern.size()) {
        size_t end = filter.pattern.find(';', at);
        if (end == std::string::npos) {
            end = filter.pattern.size();
        }
        std::string pattern = filter.pattern.substr(at, end - at);
        if (pattern == kEveryFile) {
            pattern = "*";
        }
        if (!pattern.empty()) {
            patterns += (patterns.empty() ? "" : " ") + pattern;
        }
        at = end + 1;
    }
    return filter.name + " (" + patterns + ")";
}

int SaveFilterIndex(int stored) { return stored < 1 || stored > kSaveFilterCount ? 1 : stored; }

int OpenFilterIndex(int stored, int count) { return stored < 1 || stored > count ? 1 : stored; }

// The default count covers all three entries, so index 3 gives All Files, while 0 or 4 gives the
// first entry.
const CWaveFileFilter& FilterEntry(int filterIndex) { return kWaveFileFilters[OpenFilterIndex(filterIndex) - 1]; }

// Adding one to the pointer skips the leading dot: ".wav" gives "wav", and All Files' ".*" gives
// "*".
std::string DefaultExtension(int filterIndex) { return FilterEntry(filterIndex).extension + 1; }

}  // namespace ZQWC
