#pragma once

#include <cstdint>

#include "base/BinaryFileStream.h"
#include "base/BlockRange.h"
#include "base/ChannelBlock.h"
#include "cardfs/Song.h"
#include "convert/RegionTracker.h"
#include "convert/TakeDataCursor.h"

namespace ZQLib::ZQ {

// Plays one cell of a song as a stream of 16-sample blocks over a range: the decoded
// audio of its take events, faded at their edges, and silence in the gaps and for
// events that are not played or shorter than one second.
class CTrackReader {
public:
    CTrackReader(const CSong& song, CBinaryFileStream* takeData, int cell, const CBlockRange& range);

    // The next block; false when the range is done or the take data cannot be read.
    bool ReadBlock(CChannelBlock& block);

    uint32_t position() const { return position_; }

private:
    bool StartRegion();
    void ApplyFade(CChannelBlock& block) const;

    const CSong& song_;
    CBinaryFileStream* takeData_;
    uint8_t width_;
    uint32_t position_;
    CRegionTracker regions_;
    CTakeDataCursor cursor_;
};

}  // namespace ZQLib::ZQ
