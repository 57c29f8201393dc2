/*
 * Turns a wave file's frames into compressed blocks for an import. CWaveFileSamples opens the file
 * through the wave library and seeks to the import's first block. CWaveSource then hands out one
 * block per call: frames read while inside the file's data, cleared blocks after it up to the
 * import range's end. Every non-null channel block is encoded.
 */
#include "convert/WaveSource.h"

#include "base/BinaryFileStream.h"

namespace ZQLib::ZQ {

namespace {

// The blocks of 16 frames that `frames` frames fill, the last one possibly in part.
uint32_t BlocksOf(uint32_t frames) { return frames == 0 ? 0 : ((frames - 1) >> 4) + 1; }

}  // namespace

CWaveFileSamples::CWaveFileSamples(const CWaveFileInfo& info, uint32_t firstBlock) : file_(CreateWaveFile(info.type)) {
    // 16 frames × 2 bytes per sample × channels, so block 10 of a stereo file starts 640 bytes
    // into the data.
    const uint64_t offset = uint64_t{firstBlock} * info.channels * 32;
    if (!file_) {
        openFailure_ = "not a RIFF WAVE or AIFF file";
    } else if (offset > UINT32_MAX) {
        openFailure_ = "too long";
        file_.reset();
    } else if (!file_->Open(info.fileName, CBinaryFileStream::ModeRead) ||
               !file_->SeekToData(static_cast<uint32_t>(offset))) {
        // The reason is taken before the reset, because once file_ is gone FailureReason returns
        // openFailure_.
        openFailure_ = file_->GetFailureReason();
        file_.reset();
    }
}

bool CWaveFileSamples::ReadFrames(CChannelBlockList& blocks, uint16_t frameCount) {
    return file_ && file_->ReadSamples(&blocks, frameCount);
}

CWaveSource::CWaveSource(const CWaveFileInfo& info, const CBlockRange& importRange, EEncoderQuality quality)
    : info_(info),
      dataRange_{0, BlocksOf(info.frameCount)},
      importRange_(importRange),
      position_(importRange.first),
      quality_(quality),
      ownSamples_(std::make_unique<CWaveFileSamples>(info, importRange.first)),
      samples_(ownSamples_.get()) {
    // Records that opening failed and keeps the reason to report.
    if (!ownSamples_->IsOpen()) {
        open_ = false;
        openFailure_ = ownSamples_->FailureReason();
    }
}

// Borrows `samples`, which must outlive this source; nothing is opened here.
CWaveSource::CWaveSource(ISampleSource& samples, const CWaveFileInfo& info, const CBlockRange& importRange,
                         EEncoderQuality quality)
    : info_(info),
      dataRange_{0, BlocksOf(info.frameCount)},
      importRange_(importRange),
      position_(importRange.first),
      quality_(quality),
      samples_(&samples) {}

bool CWaveSource::ReadBlock(CChannelBlockList& channels) {
    if (!IsOpen()) {
        return false;
    }
    if (position_ >= dataRange_.first && position_ < dataRange_.last) {
        // Every block but the last reads a full 16 frames.
        if (position_ + 1 < dataRange_.last) {
            if (!samples_->ReadFrames(channels, CChannelBlock::kFrameCount)) {
                return false;
            }
        } else {
            for (CChannelBlock* block : channels) {
                if (block)
                    block->samples.fill(0);
            }
            // Example: 33 frames give 3 blocks. The last reads 33 - 32 = 1 frame after zeroing, so
            // its other 15 samples are silence.
            const uint32_t remaining = info_.frameCount - 16 * (dataRange_.last - 1);
            if (!samples_->ReadFrames(channels, static_cast<uint16_t>(remaining))) {
                return false;
            }
        }
    } else if (position_ >= importRange_.first && position_ < importRange_.last) {
        // Past the file's data but inside the import range, the blocks are silence.
        for (CChannelBlock* block : channels) {
            if (block)
                block->Clear();
        }
    } else {
        // Outside both ranges the import is done.
        return false;
    }
    for (CChannelBlock* block : channels) {
        if (block) {
            // link carries each channel's encoder state into its next block.
            block->link = encodeBlock(block->encoder, block->samples.data(), block->compressed.data(), block->link,
                                      block->width, quality_);
        }
    }
    ++position_;
    return true;
}

}  // namespace ZQLib::ZQ
