/*
 * Decodes a cell or a stereo pair of a song into 16-frame block buffers and hands the frames out
 * as asked, interleaved left then right for a pair. Open loads the card and song in the player's
 * own session and opens the take data. It then starts each channel's track reader at a quiet block
 * before the chosen start and reads forward to that start. Read drains the current block and calls
 * NextBlock for the next one. NextBlock stops at the cells' end or on a read failure, which
 * failure_ keeps.
 */
#include "app/CellPlayer.h"

#include <algorithm>
#include <cstring>

#include "cardfs/Song.h"
#include "convert/TrackReader.h"

namespace ZQApp {

using namespace ZQLib::ZQ;

namespace {

// Each block holds 16 frames, so a rate of 48000 Hz makes 3000 blocks a second.
constexpr uint32_t kFramesPerBlock = 16;

// Whether a reader gives silence at `block`: a gap, or an event that is not played or
// shorter than a second, by the same search the reader makes.
bool IsQuiet(const CSong& song, const CEventList& list, uint32_t block, uint32_t blocksPerSecond, uint16_t& slot) {
    // The slot is handed back even when the block is not quiet, so the caller can step back to
    // that event's start.
    slot = song.FindAtOrBefore(list, block);
    if (slot == kNoSlot) {
        return true;
    }
    const CTakeEvent& event = song.slots[slot];
    return event.End() <= block || !event.IsPlayed() || event.length < blocksPerSecond;
}

}  // namespace

uint32_t QuietStartBefore(const CSong& song, CCell cell, uint32_t block) {
    const CEventList& list = song.CellList(cell.Index());
    const uint32_t blocksPerSecond = SampleRate(song.info) / kFramesPerBlock;
    // Walks back event by event: a block that is not quiet lies inside an event, so the search
    // moves to the block just before that event's start, until it meets a quiet block or block 0.
    while (block > 0) {
        uint16_t slot = kNoSlot;
        if (IsQuiet(song, list, block, blocksPerSecond, slot)) {
            return block;
        }
        const uint32_t start = song.slots[slot].start;
        if (start == 0) {
            return 0;
        }
        block = start - 1;
    }
    return 0;
}

CCellPlayer::CCellPlayer() = default;
CCellPlayer::~CCellPlayer() = default;

void CCellPlayer::Close() {
    readers_ = {};
    takeData_.Close();
    session_.CloseSong();
    failure_ = CResult::Success();
}

CResult CCellPlayer::Open(const std::string& root, uint16_t number, const CCellOrPair& cells, uint32_t startBlock) {
    // Closing first means a failure part-way through leaves no readers or song from an earlier
    // open.
    Close();
    cells_ = cells;
    if (CResult opened = session_.OpenCard(root); !opened.Succeeded()) {
        return opened;
    }
    if (CResult opened = session_.OpenSong(number); !opened.Succeeded()) {
        return opened;
    }
    const CSong& song = *session_.Song();
    const uint8_t width = BitsPerSample(song.info);
    if (width == 0 || ZQLib::ZQ::SampleRate(song.info) == 0) {
        const CResult failure = CResult::Failure(
            TrackReadError, ZQLib::CResultDetail::Of(song.FolderPath(), "data type or sampling frequency not known"));
        session_.CloseSong();
        return failure;
    }
    end_ = song.CellExtent(cells.Left().Index()).last;
    if (cells.paired) {
        end_ = std::max(end_, song.CellExtent(cells.Right().Index()).last);
    }
    if (!takeData_.OpenForReading(song)) {
        const CResult failure = CResult::Failure(
            CardReadError,
            ZQLib::CResultDetail::Of(takeData_.path, ZQLib::CBinaryFileStream::DescribeError(takeData_.LastError())));
        session_.CloseSong();
        return failure;
    }
    // A start past the end is pulled back to it, so Read gives nothing. offset_ at 16 makes the
    // first Read fetch a fresh block; block 100 begins at frame 1600.
    startBlock = std::min(startBlock, end_);
    block_ = startBlock;
    offset_ = kFramesPerBlock;
    frame_ = uint64_t{startBlock} * kFramesPerBlock;
    for (int channel = 0; channel < cells.ChannelCount(); ++channel) {
        const CCell cell = channel == 0 ? cells.Left() : cells.Right();
        blocks_[channel] = CChannelBlock(width);
        // Each reader starts at a quiet block so that decoding from there gives the same carried
        // codec value as decoding from the song's start. The blocks from there up to startBlock
        // are read and dropped.
        const uint32_t quiet = std::min(QuietStartBefore(song, cell, startBlock), startBlock);
        readers_[channel] =
            std::make_unique<CTrackReader>(song, takeData_.Stream(), cell.Index(), CBlockRange{quiet, end_});
        for (uint32_t skipped = quiet; skipped < startBlock; ++skipped) {
            if (!readers_[channel]->ReadBlock(blocks_[channel])) {
                failure_ = CResult::Failure(
                    TrackReadError, ZQLib::CResultDetail::Of("cell " + cell.Text(), "its take data cannot be read"));
                return failure_;
            }
        }
    }
    return CResult::Success();
}

bool CCellPlayer::NextBlock() {
    if (block_ >= end_) {
        return false;
    }
    // Both channels advance together so the pair stays in step. A failure is kept in failure_, so
    // later Reads give 0.
    for (int channel = 0; channel < cells_.ChannelCount(); ++channel) {
        if (!readers_[channel]->ReadBlock(blocks_[channel])) {
            const CCell cell = channel == 0 ? cells_.Left() : cells_.Right();
            failure_ = CResult::Failure(
                TrackReadError, ZQLib::CResultDetail::Of("cell " + cell.Text(), "its take data cannot be read"));
            return false;
        }
    }
    ++block_;
    offset_ = 0;
    return true;
}

size_t CCellPlayer::Read(int16_t* out, size_t frames) {
    if (!IsOpen() || Failed()) {
        return 0;
    }
    const int channels = ChannelCount();
    size_t given = 0;
    while (given < frames) {
        if (offset_ == kFramesPerBlock && !NextBlock()) {
            break;
        }
        const size_t n = std::min<size_t>(frames - given, kFramesPerBlock - offset_);
        // Mono frames are copied straight. A pair writes left then right for each frame, so `out`
        // needs room for 2 * frames samples.
        if (channels == 1) {
            std::memcpy(out + given, blocks_[0].samples.data() + offset_, n * sizeof(int16_t));
        } else {
            for (size_t i = 0; i < n; ++i) {
                out[2 * (given + i)] = blocks_[0].samples[offset_ + i];
                out[2 * (given + i) + 1] = blocks_[1].samples[offset_ + i];
            }
        }
        offset_ += static_cast<uint32_t>(n);
        given += n;
    }
    frame_ += given;
    return given;
}

}  // namespace ZQApp
