#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ui/logic/CellGrid.h"

namespace ZQWC {

using CLinkStates = std::array<bool, kStereoPairCount>;

// The stereo links a recorder model sets up by default: none for ZQ-D40 and ZQ-C30,
// tracks 7–8 for ZQ-B20, tracks 5–6 and 7–8 for ZQ-A10; nothing for an unknown model,
// which leaves the links as they are.
std::optional<CLinkStates> ModelDefaultLinks(uint8_t model);

// Which link buttons a song with that many tracks can use: tracks 1–2 always.
CLinkStates UsableLinks(int trackCount);

}  // namespace ZQWC
