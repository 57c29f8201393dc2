#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/CardSession.h"
#include "app/Cell.h"
#include "app/Result.h"
#include "base/ChannelBlock.h"
#include "cardfs/TakeDataFile.h"

namespace ZQLib::ZQ {
class CTrackReader;
}

namespace ZQApp {

// Plays a cell, or the two cells of a stereo pair, of a song from a chosen block on:
// the samples an export of them gives, decoded as they are asked for, interleaved
// (left, right) for a pair. It works in a card session of its own and holds no lock
// between reads: it only reads takes that exist, and new takes never overwrite them.
class CCellPlayer {
public:
    CCellPlayer();
    ~CCellPlayer();
    CCellPlayer(const CCellPlayer&) = delete;
    CCellPlayer& operator=(const CCellPlayer&) = delete;

    // Opens song `number` of the card at `root` and sets the player at `startBlock` of
    // `cells`. It plays to the end of the cells' export: the end of the last played
    // event; a start at or past it plays nothing.
    CResult Open(const std::string& root, uint16_t number, const CCellOrPair& cells, uint32_t startBlock);
    void Close();

    // Up to `frames` frames into `out` (ChannelCount() samples a frame). Returns the
    // frames given: fewer than asked at the end; 0 at the end or after a failure to
    // read the take data (Failed() then says so, LastResult() why).
    size_t Read(int16_t* out, size_t frames);

    bool IsOpen() const { return session_.Song() != nullptr; }
    bool Failed() const { return !failure_.Succeeded(); }
    const CResult& LastResult() const { return failure_; }
    int ChannelCount() const { return cells_.ChannelCount(); }
    uint32_t SampleRate() const { return session_.SampleRate(); }
    // The frame of the song the next Read begins with.
    uint64_t Frame() const { return frame_; }
    uint32_t EndBlock() const { return end_; }

private:
    bool NextBlock();

    CCardSession session_;
    CCellOrPair cells_;
    ZQLib::ZQ::CTakeDataFile takeData_;
    std::array<std::unique_ptr<ZQLib::ZQ::CTrackReader>, 2> readers_;
    std::array<ZQLib::ZQ::CChannelBlock, 2> blocks_;
    uint32_t block_ = 0;    // the block that blocks_ hold
    uint32_t offset_ = 16;  // frames of it already given
    uint32_t end_ = 0;
    uint64_t frame_ = 0;
    CResult failure_;
};

// The block from which a reader of `cell` gives, up to `block`, exactly what a reader
// from the song's start gives: the last silent block at or before it (silence resets the
// codec's carried value), or 0.
uint32_t QuietStartBefore(const ZQLib::ZQ::CSong& song, CCell cell, uint32_t block);

}  // namespace ZQApp
