#include "cli/CommandArguments.h"

#include <algorithm>
#include <cstdio>

#include "cardfs/CardPath.h"
#include "cardfs/ModelTable.h"

namespace ZQCard {

namespace {

constexpr int kMaxTracks = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number from 1 to 8 written as one digit, with an optional leading zero ("03").
std::optional<int> ParseIndex(std::string_view text) {
    if (text.size() == 2 && text[0] == '0') {
        text.remove_prefix(1);
    }
    if (text.size() != 1 || !IsDigit(text[0]) || text[0] == '0' || text[0] > '0' + kMaxTracks) {
        return std::nullopt;
    }
    return text[0] - '0';
}

void Tell(std::string* problem, const std::string& text) {
    if (problem) {
        *problem = text;
    }
}

}  // namespace

uint8_t CCellArgument::Cell() const { return static_cast<uint8_t>(track * ZQLib::ZQ::kVtracksPerTrack + vtrack); }

uint8_t CCellArgument::PartnerCell() const {
    return static_cast<uint8_t>((track ^ 1) * ZQLib::ZQ::kVtracksPerTrack + vtrack);
}

std::string CCellArgument::Text() const {
    char text[48];
    if (paired) {
        std::snprintf(text, sizeof(text), "%d-%d/%d", track + 1, track + 2, vtrack + 1);
    } else {
        std::snprintf(text, sizeof(text), "%d/%d", track + 1, vtrack + 1);
    }
    return text;
}

std::optional<CCellArgument> ParseCellArgument(std::string_view text, std::string* problem) {
    std::string quoted = "'";
    quoted.append(text).append("'");
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        Tell(problem, "invalid cell " + quoted + ": expected TRACK/VTRACK or TRACK-TRACK/VTRACK, as 3/2 or 3-4/2");
        return std::nullopt;
    }
    const std::string_view tracks = text.substr(0, slash);
    const std::optional<int> vtrack = ParseIndex(text.substr(slash + 1));
    const size_t dash = tracks.find('-');
    const std::optional<int> first = ParseIndex(tracks.substr(0, dash));
    const std::optional<int> second =
        dash == std::string_view::npos ? std::optional<int>{} : ParseIndex(tracks.substr(dash + 1));
    if (!first || !vtrack || (dash != std::string_view::npos && !second)) {
        Tell(problem, "invalid cell " + quoted + ": tracks and V-tracks run from 1 to 8");
        return std::nullopt;
    }
    CCellArgument cell;
    cell.track = *first - 1;
    cell.vtrack = *vtrack - 1;
    if (second) {
        if (*first % 2 == 0 || *second != *first + 1) {
            Tell(problem, "invalid stereo pair " + quoted + ": an odd track and the next one, as 3-4/2");
            return std::nullopt;
        }
        cell.paired = true;
    }
    return cell;
}

std::optional<uint32_t> ParseSongNumber(std::string_view text) {
    constexpr uint32_t kBeyondAnySong = 1000000;  // stops the digits from overflowing
    if (text.empty()) {
        return std::nullopt;
    }
    uint32_t number = 0;
    for (char c : text) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        number = std::min(number * 10 + static_cast<uint32_t>(c - '0'), kBeyondAnySong);
    }
    return number;
}

std::optional<ZQLib::ZQ::EWaveFileType> WaveTypeOfOutputName(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view extension = name.substr(dot + 1);
    if (ZQLib::ZQ::EqualsIgnoringCase(extension, "wav")) {
        return ZQLib::ZQ::EWaveFileType::Riff;
    }
    if (ZQLib::ZQ::EqualsIgnoringCase(extension, "aif") || ZQLib::ZQ::EqualsIgnoringCase(extension, "aiff")) {
        return ZQLib::ZQ::EWaveFileType::Aiff;
    }
    return std::nullopt;
}

}  // namespace ZQCard
