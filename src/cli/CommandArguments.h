#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wavefile/WaveFileInfo.h"

namespace ZQCard {

// A cell or a stereo pair as given on the command line: "T/V" (track 1 to 8, V-track
// 1 to 8) or "T-U/V" with T odd and U = T + 1. Held 0-based.
struct CCellArgument {
    int track = 0;  // the pair's first (odd-numbered) track
    int vtrack = 0;
    bool paired = false;

    // The card's cell index, track * 8 + V-track, of the track and of its partner.
    uint8_t Cell() const;
    uint8_t PartnerCell() const;
    // As the user writes it: "3/2", "3-4/2".
    std::string Text() const;

    bool operator==(const CCellArgument&) const = default;
};

// The cell named by `text`, or nothing when it is malformed or out of range; `problem`
// then tells why.
std::optional<CCellArgument> ParseCellArgument(std::string_view text, std::string* problem = nullptr);

// A song number as listed: decimal digits only ("7", "0007"). A number too large for
// any song comes back as some number above 65535.
std::optional<uint32_t> ParseSongNumber(std::string_view text);

// The wave format an output name asks for by its extension, in any letter case: ".wav"
// RIFF WAVE, ".aif" or ".aiff" AIFF; nothing for any other name.
std::optional<ZQLib::ZQ::EWaveFileType> WaveTypeOfOutputName(std::string_view path);

}  // namespace ZQCard
