#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/BlockRange.h"
#include "base/ChannelBlock.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQLib::ZQ {

// A 16-bit linear PCM wave file, read or written in blocks of 16 interleaved frames.
// One object serves one use: reading (ModeRead), writing samples (ModeCreate) or
// writing the header in front of samples already there (ModeUpdate). Every operation
// reports failure as false; the stream's failure is sticky, so Close also reports any
// earlier failed read or write.
class IWaveFile {
public:
    virtual ~IWaveFile() = default;

    // Header size plus (last - first) blocks of `channels` channels, in bytes.
    virtual uint64_t GetFileSize(const CBlockRange* range, uint32_t channels) = 0;
    virtual const std::string& GetFileName() const = 0;
    // Opens with CBinaryFileStream::ModeRead, ModeCreate or ModeUpdate. For reading,
    // the root chunk must carry the format's identifier and form type.
    virtual bool Open(const std::string& name, int32_t mode) = 0;
    virtual bool Rewind() = 0;
    // Positions on the sample data plus `offset` bytes: for reading behind the header of
    // the first data chunk, for writing behind the header that WriteHeader writes.
    virtual bool SeekToData(uint32_t offset) = 0;
    // Reads `frameCount` (at most 16) interleaved frames into sample 0... of the blocks,
    // one per channel in channel order; a null entry drops that channel's samples.
    virtual bool ReadSamples(CChannelBlockList* blocks, uint16_t frameCount) = 0;
    virtual bool ReadFormat(CWaveFileInfo* info) = 0;
    // Writes the 16 samples of every block interleaved as 16 frames; no entry may be null.
    virtual bool WriteSamples(const CChannelBlockList* blocks) = 0;
    // Writes the complete header for `info` at the put position (0 after Open).
    virtual bool WriteHeader(const CWaveFileInfo* info) = 0;
    virtual bool Close() = 0;
    // Why an operation of this object failed, for people: what in the file was wrong
    // ("no 'data' chunk", "24-bit samples") or the system's reason ("No space left on
    // device"). The first failure's reason is kept; empty while nothing failed.
    virtual std::string GetFailureReason() const = 0;
};

// A new, closed wave file object of the given type; null for Unknown or any other value.
std::unique_ptr<IWaveFile> CreateWaveFile(EWaveFileType type);

}  // namespace ZQLib::ZQ
