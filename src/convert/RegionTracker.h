#pragma once

#include <cstdint>

#include "base/BlockRange.h"
#include "cardfs/Song.h"

namespace ZQLib::ZQ {

// Splits a cell's timeline into regions: a take event, or a gap before, between or
// after events. Knows the fade window at both ends of the current region.
class CRegionTracker {
public:
    CRegionTracker(const CSong& song, int cell, const CBlockRange& range);

    // Makes the region that holds `position` current.
    void SelectRegion(uint32_t position);

    // How much of a block starting at `position` a fade lets through: the gain of the
    // block's first sample as a fraction k / FadeDivisor(), and the change of k per
    // sample (+1 fading in, -1 fading out, 0 for no fade).
    struct Fade {
        int32_t firstGain;
        int32_t step;
    };
    Fade FadeAt(uint32_t position) const;
    int32_t FadeDivisor() const { return fadeBlocks_ * 16; }

    uint32_t regionStart() const { return regionStart_; }
    uint32_t regionEnd() const { return regionEnd_; }
    uint16_t regionEvent() const { return regionEvent_; }
    uint32_t blocksPerSecond() const { return blocksPerSecond_; }
    const CBlockRange& range() const { return range_; }

private:
    const CSong& song_;
    const CEventList& list_;
    CBlockRange range_;
    uint32_t blocksPerSecond_;
    int32_t fadeBlocks_;
    uint32_t regionStart_ = 0;
    uint32_t regionEnd_ = 0;
    int64_t fadeInEnd_ = 0;
    int64_t fadeOutStart_ = 0;
    uint16_t regionEvent_ = kNoSlot;
};

// Blocks of the fade at an event's edges: the sample rate times 0.000362, rounded up
// (18 at 48 kHz, 16 at 44.1 kHz, 12 at 32 kHz).
int32_t FadeBlocksForRate(uint32_t sampleRate);

}  // namespace ZQLib::ZQ
