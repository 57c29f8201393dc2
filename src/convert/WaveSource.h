#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/BlockRange.h"
#include "base/ChannelBlock.h"
#include "wavefile/IWaveFile.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQLib::ZQ {

// Reads a wave file block by block for an import and encodes every channel that is
// kept. The last block of the file is padded with silence; blocks of the import range
// past the file's end are silence.
class CWaveSource {
public:
    CWaveSource(const CWaveFileInfo& info, const CBlockRange& importRange);

    bool IsOpen() const { return file_ != nullptr; }
    // Fills every non-null channel block of `channels` with the next block, encoded.
    bool ReadBlock(CChannelBlockList& channels);
    // Why opening or reading the file failed, for people.
    std::string FailureReason() const { return file_ ? file_->GetFailureReason() : openFailure_; }

private:
    const CWaveFileInfo& info_;
    CBlockRange dataRange_;
    CBlockRange importRange_;
    uint32_t position_;
    std::unique_ptr<IWaveFile> file_;
    std::string openFailure_;
};

}  // namespace ZQLib::ZQ
