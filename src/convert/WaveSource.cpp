#include "convert/WaveSource.h"

#include "base/BinaryFileStream.h"
#include "codec/BlockEncoder.h"

namespace ZQLib::ZQ {

CWaveSource::CWaveSource(const CWaveFileInfo& info, const CBlockRange& importRange)
    : info_(info),
      dataRange_{0, info.frameCount == 0 ? 0 : ((info.frameCount - 1) >> 4) + 1},
      importRange_(importRange),
      position_(importRange.first),
      file_(CreateWaveFile(info.type)) {
    const uint64_t offset = uint64_t{importRange.first} * info.channels * 32;
    if (!file_) {
        openFailure_ = "not a RIFF WAVE or AIFF file";
    } else if (offset > UINT32_MAX) {
        openFailure_ = "too long";
        file_.reset();
    } else if (!file_->Open(info.fileName, CBinaryFileStream::ModeRead) ||
               !file_->SeekToData(static_cast<uint32_t>(offset))) {
        openFailure_ = file_->GetFailureReason();
        file_.reset();
    }
}

bool CWaveSource::ReadBlock(CChannelBlockList& channels) {
    if (!file_) {
        return false;
    }
    if (position_ >= dataRange_.first && position_ < dataRange_.last) {
        if (position_ + 1 < dataRange_.last) {
            if (!file_->ReadSamples(&channels, CChannelBlock::kFrameCount)) {
                return false;
            }
        } else {
            for (CChannelBlock* block : channels) {
                if (block)
                    block->samples.fill(0);
            }
            const uint32_t remaining = info_.frameCount - 16 * (dataRange_.last - 1);
            if (!file_->ReadSamples(&channels, static_cast<uint16_t>(remaining))) {
                return false;
            }
        }
    } else if (position_ >= importRange_.first && position_ < importRange_.last) {
        for (CChannelBlock* block : channels) {
            if (block)
                block->Clear();
        }
    } else {
        return false;
    }
    for (CChannelBlock* block : channels) {
        if (block) {
            block->link =
                encodeBlock(block->encoder, block->samples.data(), block->compressed.data(), block->link, block->width);
        }
    }
    ++position_;
    return true;
}

}  // namespace ZQLib::ZQ
