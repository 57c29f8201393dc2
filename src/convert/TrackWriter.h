#pragma once

#include <cstdint>

#include "base/ChannelBlock.h"
#include "cardfs/Song.h"
#include "cardfs/TakeDataFile.h"
#include "convert/TakeDataCursor.h"

namespace ZQLib::ZQ {

// Appends one cell's new take to the take data file: reserves its run of clusters when
// made, then packs compressed blocks into whole clusters.
class CTrackWriter {
public:
    CTrackWriter(const CSong& song, CTakeDataFile& takeData, uint32_t blockCount);

    bool IsReserved() const { return cursor_.IsOpen(); }
    uint16_t firstCluster() const { return firstCluster_; }

    bool WriteBlock(const CChannelBlock& block);
    // Writes out the last, partly filled cluster.
    bool FinishRun();

private:
    uint16_t firstCluster_ = 0;
    bool finished_ = false;
    CTakeDataCursor cursor_;
};

}  // namespace ZQLib::ZQ
