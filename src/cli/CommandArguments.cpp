#include "cli/CommandArguments.h"

#include <algorithm>

namespace ZQCard {

namespace {

constexpr int kMaxTracks = ZQApp::kTrackCount;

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

std::optional<ZQApp::CCellOrPair> ParseCellArgument(std::string_view text, std::string* problem) {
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
    const ZQApp::CCell cell{*first - 1, *vtrack - 1};
    if (!second) {
        return ZQApp::CCellOrPair::Single(cell);
    }
    if (*first % 2 == 0 || *second != *first + 1) {
        Tell(problem, "invalid stereo pair " + quoted + ": an odd track and the next one, as 3-4/2");
        return std::nullopt;
    }
    return ZQApp::CCellOrPair::PairOf(cell);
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

}  // namespace ZQCard
