#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/Cell.h"
#include "soundfile/SoundImport.h"

namespace ZQCard {

// The cell or stereo pair named by `text`: "T/V" (track 1 to 8, V-track 1 to 8) or
// "T-U/V" with T odd and U = T + 1. Nothing when it is malformed or out of range;
// `problem` then tells why.
std::optional<ZQApp::CCellOrPair> ParseCellArgument(std::string_view text, std::string* problem = nullptr);

// The channels of a file an import takes, as --channels names them: "left", "right",
// "mix", a channel N or a pair N-M (channels from 1). Nothing when it is malformed;
// `problem` then tells why.
std::optional<ZQApp::CChannelChoice> ParseChannelsArgument(std::string_view text, std::string* problem = nullptr);

// The encoder's quality as --quality names it: "standard" or "best".
std::optional<ZQLib::ZQ::EEncoderQuality> ParseQualityArgument(std::string_view text);

// A song number as listed: decimal digits only ("7", "0007"). A number too large for
// any song comes back as some number above 65535.
std::optional<uint32_t> ParseSongNumber(std::string_view text);

}  // namespace ZQCard
