#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/ChannelBlock.h"
#include "wavefile/BinaryFileStream.h"

namespace ZQLib::ZQ {

// Moves interleaved 16-bit frames between a stream and per-channel blocks through one
// fixed buffer: one stream transfer per call (a few for very many channels), with the
// byte order applied in memory. The bytes are those of one 2-byte stream Read or Write
// per sample, frame by frame and channel by channel.
class CInterleavedSampleTransfer {
public:
    static constexpr size_t kBufferBytes = 8192;  // 16 frames of up to 256 channels

    // Reads `frameCount` frames (at most 16) into the blocks; a null entry drops its
    // channel. False when the stream fails, e.g. at the end of the file.
    bool Read(CBinaryFileStream& stream, const CChannelBlockList& blocks, uint16_t frameCount);
    // Writes the 16 frames of the blocks. False for a null entry (nothing is written)
    // or a failed stream.
    bool Write(CBinaryFileStream& stream, const CChannelBlockList& blocks);

private:
    alignas(8) unsigned char buffer_[kBufferBytes];
};

}  // namespace ZQLib::ZQ
