/*
 * Reserves a new take's clusters and streams blocks into them through a write-mode
 * CTakeDataCursor.
 */
#include "convert/TrackWriter.h"

namespace ZQLib::ZQ {

CTrackWriter::CTrackWriter(const CSong& song, CTakeDataFile& takeData, uint32_t blockCount)
    : cursor_(song.clusterSize, BitsPerSample(song.info)) {
    const uint8_t width = BitsPerSample(song.info);
    // Without a stream or a reservation the cursor stays closed, so IsReserved is false and
    // WriteBlock fails.
    if (takeData.Stream() && takeData.ReserveTake(blockCount, width, song.clusterSize, firstCluster_)) {
        cursor_.OpenForWrite(takeData.Stream(), firstCluster_, blockCount);
    }
}

bool CTrackWriter::WriteBlock(const CChannelBlock& block) { return cursor_.WriteBlock(block); }

bool CTrackWriter::FinishRun() {
    finished_ = cursor_.Finish();
    return finished_;
}

}  // namespace ZQLib::ZQ
