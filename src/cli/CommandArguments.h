#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/Cell.h"

namespace ZQCard {

// The cell or stereo pair named by `text`: "T/V" (track 1 to 8, V-track 1 to 8) or
// "T-U/V" with T odd and U = T + 1. Nothing when it is malformed or out of range;
// `problem` then tells why.
std::optional<ZQApp::CCellOrPair> ParseCellArgument(std::string_view text, std::string* problem = nullptr);

// A song number as listed: decimal digits only ("7", "0007"). A number too large for
// any song comes back as some number above 65535.
std::optional<uint32_t> ParseSongNumber(std::string_view text);

}  // namespace ZQCard
