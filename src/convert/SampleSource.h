#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/ChannelBlock.h"
#include "wavefile/IWaveFile.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQLib::ZQ {

// Where an import's audio comes from: 16-bit frames at the song's rate, read from the
// start in order, up to 16 at a time. The import's wave file description (the card
// volume's waveFile) tells their channels, rate and frame count.
class ISampleSource {
public:
    virtual ~ISampleSource() = default;
    // Reads the next `frameCount` (1 to 16) frames into samples 0... of the blocks, one
    // per channel in channel order; a null entry drops that channel's samples.
    virtual bool ReadFrames(CChannelBlockList& blocks, uint16_t frameCount) = 0;
    // Why opening or reading failed, for people; empty while nothing failed.
    virtual std::string FailureReason() const = 0;
};

// The frames of a 16-bit RIFF WAVE or AIFF file, as the card's own wave library reads
// them, from block `firstBlock` of its data on.
class CWaveFileSamples : public ISampleSource {
public:
    CWaveFileSamples(const CWaveFileInfo& info, uint32_t firstBlock);

    bool IsOpen() const { return file_ != nullptr; }
    bool ReadFrames(CChannelBlockList& blocks, uint16_t frameCount) override;
    std::string FailureReason() const override { return file_ ? file_->GetFailureReason() : openFailure_; }

private:
    std::unique_ptr<IWaveFile> file_;
    std::string openFailure_;
};

}  // namespace ZQLib::ZQ
