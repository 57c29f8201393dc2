#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/BlockRange.h"
#include "base/ChannelBlock.h"
#include "codec/BlockEncoder.h"
#include "convert/SampleSource.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQLib::ZQ {

// Reads an import's source block by block and encodes every channel that is kept. The
// last block of the source is padded with silence; blocks of the import range past the
// source's end are silence.
class CWaveSource {
public:
    // The wave file that `info` describes, read by the card's own wave library.
    CWaveSource(const CWaveFileInfo& info, const CBlockRange& importRange,
                EEncoderQuality quality = EEncoderQuality::Standard);
    // The frames of `samples`, which `info` describes (channels and frame count); not
    // owned.
    CWaveSource(ISampleSource& samples, const CWaveFileInfo& info, const CBlockRange& importRange,
                EEncoderQuality quality = EEncoderQuality::Standard);

    bool IsOpen() const { return open_; }
    // Fills every non-null channel block of `channels` with the next block, encoded.
    bool ReadBlock(CChannelBlockList& channels);
    // Why opening or reading the source failed, for people.
    std::string FailureReason() const { return open_ ? samples_->FailureReason() : openFailure_; }

private:
    const CWaveFileInfo& info_;
    CBlockRange dataRange_;
    CBlockRange importRange_;
    uint32_t position_;
    EEncoderQuality quality_;
    std::unique_ptr<CWaveFileSamples> ownSamples_;
    ISampleSource* samples_;
    bool open_ = true;
    std::string openFailure_;
};

}  // namespace ZQLib::ZQ
