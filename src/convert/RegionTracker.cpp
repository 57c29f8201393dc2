/*
 * Cuts one cell's timeline into regions and tells, block by block, how strongly the current
 * region's edges fade it. The constructor selects the region holding the range's first block. A
 * caller then reads the region's bounds, calls SelectRegion again at each region's end and calls
 * FadeAt for each block in between.
 */
#include "convert/RegionTracker.h"

#include <algorithm>

namespace ZQLib::ZQ {

int32_t FadeBlocksForRate(uint32_t sampleRate) {
    // Widened to 64 bits because rate × 362 overflows 32 bits above about 11.8 million; adding
    // 999999 before dividing rounds up.
    return static_cast<int32_t>((uint64_t{sampleRate} * 362 + 999999) / 1000000);
}

CRegionTracker::CRegionTracker(const CSong& song, int cell, const CBlockRange& range)
    : song_(song),
      list_(song.CellList(cell)),
      range_(range),
      blocksPerSecond_(SampleRate(song.info) / 16),
      fadeBlocks_(FadeBlocksForRate(SampleRate(song.info))) {
    SelectRegion(range.first);
}

void CRegionTracker::SelectRegion(uint32_t position) {
    regionEvent_ = kNoSlot;
    // At the range's end the region is an empty one at range.last, the sign that nothing follows.
    if (position == range_.last) {
        regionStart_ = regionEnd_ = range_.last;
    } else if (list_.IsEmpty()) {
        regionStart_ = range_.first;
        regionEnd_ = range_.last;
    } else {
        const uint16_t found = song_.FindAtOrBefore(list_, position);
        // Nothing starts at or before position, so it lies in the gap before the list's first
        // event.
        if (found == kNoSlot) {
            regionStart_ = range_.first;
            regionEnd_ = song_.slots[list_.head].start;
        } else {
            const CTakeEvent& event = song_.slots[found];
            // position is past this event's end, so it lies in the gap up to the next valid event,
            // or up to the range end when there is none.
            if (event.End() <= position) {
                regionStart_ = event.End();
                regionEnd_ = event.next != kNoSlot && song_.IsValidSlot(event.next) ? song_.slots[event.next].start
                                                                                    : range_.last;
            } else {
                regionStart_ = event.start;
                regionEnd_ = event.End();
                regionEvent_ = found;
            }
        }
    }
    // Signed 64-bit, so fadeOutStart_ can drop below zero. Example: with 18 fade blocks, region
    // 100 to 120 gives fadeInEnd_ 118 and fadeOutStart_ 102.
    fadeInEnd_ = int64_t{regionStart_} + fadeBlocks_;
    fadeOutStart_ = int64_t{regionEnd_} - fadeBlocks_;
}

CRegionTracker::Fade CRegionTracker::FadeAt(uint32_t position) const {
    const int64_t p = position;
    // Between the two fades nothing is faded; in a region shorter than two fades that
    // is where they overlap.
    const int64_t clearFrom = std::min(fadeInEnd_, fadeOutStart_);
    const int64_t clearTo = std::max(fadeInEnd_, fadeOutStart_);
    // With region 100 to 120 and 18 fade blocks, blocks 102 to 117 pass unfaded, block 100 fades
    // in from gain 0 and block 119 fades out from 16.
    if (p >= clearFrom && p < clearTo) {
        return {0, 0};
    }
    if (p >= fadeOutStart_) {
        // Gain is 16 for each block left to the region's end, falling by one each sample.
        return {static_cast<int32_t>((int64_t{regionEnd_} - p) * 16), -1};
    }
    return {static_cast<int32_t>((p - int64_t{regionStart_}) * 16), +1};
}

}  // namespace ZQLib::ZQ
