/*
 * Turns command-line text into cells, stereo pairs, channel choices, encoder qualities and song
 * numbers. Each parser returns nothing on bad input; the cell and channel parsers also write the
 * reason into the optional problem string through Tell. The 1-based track, V-track and channel
 * numbers users type become 0-based indices here.
 */
#include "cli/CommandArguments.h"

#include <algorithm>

namespace ZQCard {

namespace {

// Bounds tracks and V-tracks alike.
constexpr int kMaxTracks = ZQApp::kTrackCount;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number from 1 to 8 written as one digit, with an optional leading zero ("03").
std::optional<int> ParseIndex(std::string_view text) {
    // "03" becomes "3"; "00" becomes "0" and is then rejected, and "10" keeps two characters and
    // is rejected.
    if (text.size() == 2 && text[0] == '0') {
        text.remove_prefix(1);
    }
    // The last test rejects '9', which is above '0' + 8.
    if (text.size() != 1 || !IsDigit(text[0]) || text[0] == '0' || text[0] > '0' + kMaxTracks) {
        return std::nullopt;
    }
    return text[0] - '0';
}

// A null problem means the caller wants no reason.
void Tell(std::string* problem, const std::string& text) {
    if (problem) {
        *problem = text;
    }
}

}  // namespace

std::optional<ZQApp::CCellOrPair> ParseCellArgument(std::string_view text, std::string* problem) {
    std::string quoted = "'";
    quoted.append(text).append("'");
    // Example: "3-4/2" gives the tracks "3-4" and the V-track "2"; with "3/2/1" the V-track text
    // is "2/1", which fails.
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        Tell(problem, "invalid cell " + quoted + ": expected TRACK/VTRACK or TRACK-TRACK/VTRACK, as 3/2 or 3-4/2");
        return std::nullopt;
    }
    const std::string_view tracks = text.substr(0, slash);
    const std::optional<int> vtrack = ParseIndex(text.substr(slash + 1));
    const size_t dash = tracks.find('-');
    // Without a dash, substr(0, npos) takes the whole track text.
    const std::optional<int> first = ParseIndex(tracks.substr(0, dash));
    const std::optional<int> second =
        dash == std::string_view::npos ? std::optional<int>{} : ParseIndex(tracks.substr(dash + 1));
    // Empty pieces such as "3-/2" or "/2" fail here.
    if (!first || !vtrack || (dash != std::string_view::npos && !second)) {
        Tell(problem, "invalid cell " + quoted + ": tracks and V-tracks run from 1 to 8");
        return std::nullopt;
    }
    // The cell holds the first track, so a pair is given by its odd track.
    const ZQApp::CCell cell{*first - 1, *vtrack - 1};
    if (!second) {
        return ZQApp::CCellOrPair::Single(cell);
    }
    // "4-5/1" fails because 4 is even, and "3-5/1" because 5 does not follow 3.
    if (*first % 2 == 0 || *second != *first + 1) {
        Tell(problem, "invalid stereo pair " + quoted + ": an odd track and the next one, as 3-4/2");
        return std::nullopt;
    }
    return ZQApp::CCellOrPair::PairOf(cell);
}

namespace {

// A channel number from 1 to the most a sound file may have, in decimal digits.
std::optional<uint16_t> ParseChannelNumber(std::string_view text) {
    // At most three digits keeps the int far from overflow before the range test; "007" is taken
    // as 7.
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), IsDigit)) {
        return std::nullopt;
    }
    int number = 0;
    for (char c : text) {
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > ZQLib::ZQ::CSoundFileStream::kMaxChannels) {
        return std::nullopt;
    }
    // The returned number is 0-based, so channel 1 is 0.
    return static_cast<uint16_t>(number - 1);
}

}  // namespace

std::optional<ZQApp::CChannelChoice> ParseChannelsArgument(std::string_view text, std::string* problem) {
    using ZQApp::CChannelChoice;
    using EKind = CChannelChoice::EKind;
    // The names must match exactly, in lower case.
    if (text == "left") {
        return CChannelChoice::Of(EKind::Left);
    }
    if (text == "right") {
        return CChannelChoice::Of(EKind::Right);
    }
    if (text == "mix") {
        return CChannelChoice::Of(EKind::Mix);
    }
    std::string quoted = "'";
    quoted.append(text).append("'");
    const size_t dash = text.find('-');
    const std::optional<uint16_t> first = ParseChannelNumber(text.substr(0, dash));
    const std::optional<uint16_t> second =
        dash == std::string_view::npos ? std::optional<uint16_t>{} : ParseChannelNumber(text.substr(dash + 1));
    if (!first || (dash != std::string_view::npos && !second)) {
        Tell(problem, "invalid channels " + quoted + ": expected left, right, mix, a channel N or a pair N-M, " +
                          "channels from 1 to " + std::to_string(ZQLib::ZQ::CSoundFileStream::kMaxChannels));
        return std::nullopt;
    }
    if (!second) {
        return CChannelChoice::One(*first);
    }
    // "2-2" is rejected; "2-1" is accepted with its order kept.
    if (*first == *second) {
        Tell(problem, "invalid channels " + quoted + ": a pair takes two different channels");
        return std::nullopt;
    }
    return CChannelChoice::Pair(*first, *second);
}

std::optional<ZQLib::ZQ::EEncoderQuality> ParseQualityArgument(std::string_view text) {
    if (text == "standard") {
        return ZQLib::ZQ::EEncoderQuality::Standard;
    }
    if (text == "best") {
        return ZQLib::ZQ::EEncoderQuality::Best;
    }
    return std::nullopt;
}

std::optional<uint32_t> ParseSongNumber(std::string_view text) {
    // min caps the value at 1000000 after every digit, so number * 10 + 9 never exceeds 10000009;
    // "99999999" gives 1000000.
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
