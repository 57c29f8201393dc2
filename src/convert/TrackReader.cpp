/*
 * Produces one cell's audio block by block. A CRegionTracker says which region position_ is in,
 * and a CTakeDataCursor reads the compressed blocks of that region's event. Each decoded block is
 * then scaled by the region's edge fades. At a region's start the cursor is reopened for a
 * playable event or left closed, and a closed cursor yields silent blocks.
 */
#include "convert/TrackReader.h"

#include "cardfs/TakeDataFile.h"
#include "codec/BlockDecoder.h"

namespace ZQLib::ZQ {

CTrackReader::CTrackReader(const CSong& song, CBinaryFileStream* takeData, int cell, const CBlockRange& range)
    : song_(song),
      takeData_(takeData),
      width_(BitsPerSample(song.info)),
      position_(range.first),
      regions_(song, cell, range),
      cursor_(song.clusterSize, width_) {}

bool CTrackReader::StartRegion() {
    cursor_.Close();
    const uint16_t slot = regions_.regionEvent();
    if (slot == kNoSlot) {
        return true;
    }
    const CTakeEvent& event = song_.slots[slot];
    // Events shorter than blocksPerSecond blocks (one second) stay silent, as do unplayed ones.
    const bool longEnough = regions_.regionEnd() - regions_.regionStart() >= regions_.blocksPerSecond();
    if (!event.IsPlayed() || !longEnough) {
        return true;
    }
    const uint64_t blockBytes = TakeData::BlockBytes(width_);
    // An event's blocks begin at takeOffset in its take, and position_ beyond event.start skips
    // that many more. Example: takeOffset 50, start 1000 and position_ 1200 read from take block
    // 250.
    const uint64_t startBlock = uint64_t{event.takeOffset} + position_ - event.start;
    return cursor_.OpenForRead(takeData_, event.firstCluster, uint64_t{event.length} * blockBytes, startBlock);
}

bool CTrackReader::ReadBlock(CChannelBlock& block) {
    // Regions abut, so the block at one region's end opens the next region.
    if (position_ == regions_.regionEnd()) {
        regions_.SelectRegion(position_);
    }
    if (position_ == regions_.regionStart()) {
        // SelectRegion marks the range's end with an empty region at range.last.
        if (regions_.regionStart() == regions_.range().last) {
            return false;
        }
        if (!StartRegion()) {
            return false;
        }
    }
    if (!cursor_.IsOpen()) {
        block.Clear();
        ++position_;
        return true;
    }
    const uint8_t* compressed = cursor_.NextBlock();
    if (compressed == nullptr) {
        return false;
    }
    // link carries the decoder's state from one block to the next.
    block.link = decodeBlock(block.decoder, compressed, block.samples.data(), block.link, width_);
    ApplyFade(block);
    ++position_;
    return true;
}

void CTrackReader::ApplyFade(CChannelBlock& block) const {
    // Uses the block's own position, before position_ is advanced.
    const CRegionTracker::Fade fade = regions_.FadeAt(position_);
    if (fade.step == 0) {
        return;
    }
    const int32_t divisor = regions_.FadeDivisor();
    int32_t gain = fade.firstGain;
    for (int16_t& sample : block.samples) {
        // Example with 18 fade blocks (divisor 288): a region's third block has firstGain 32, so
        // its samples are scaled by 32/288 rising to 47/288.
        sample = static_cast<int16_t>(int32_t{sample} * gain / divisor);
        gain += fade.step;
    }
}

}  // namespace ZQLib::ZQ
