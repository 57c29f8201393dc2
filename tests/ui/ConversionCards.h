#pragma once

#include <cstdint>
#include <vector>

#include "UiCards.h"

namespace zquitest {

// Blocks of every take on the conversion cards: a little over a second at 44.1 kHz.
inline constexpr uint32_t kAudioTakeBlocks = 3200;
inline constexpr uint32_t kAudioTakeFrames = kAudioTakeBlocks * 16;

// A card whose song 1 "CONVERT" (a ZQ-C30: eight tracks and no stereo link on by
// default; 44.1 kHz, MT1) records a take of its own tones in each of `cells`, from the
// song's start. The cells in `unreadable` have events too, but their take data is not
// on the card, so reading them fails.
CB::Card AudioCard(const std::vector<RowTrack>& cells, const std::vector<RowTrack>& unreadable = {});

}  // namespace zquitest
