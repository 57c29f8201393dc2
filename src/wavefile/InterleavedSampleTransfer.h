#pragma once

#include <cstddef>
#include <cstdint>

#include "base/BinaryFileStream.h"
#include "base/ChannelBlock.h"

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
    bool Read(CBinaryFileStream& stream, const CChannelBlockList& blocks, uint16_t frameCount) {
        // The commonest call, a whole block of a little-endian mono file, goes straight
        // from the stream's buffer into the block.
        if (frameCount == CChannelBlock::kFrameCount && blocks.size() == 1 && blocks[0] != nullptr &&
            stream.GetByteOrder() == LittleEndian) {
            return !stream.ReadRawFixed<CChannelBlock::kFrameCount * 2>(blocks[0]->samples.data()).fail();
        }
        return ReadAny(stream, blocks, frameCount);
    }
    // Writes the 16 frames of the blocks. False for a null entry (nothing is written)
    // or a failed stream.
    bool Write(CBinaryFileStream& stream, const CChannelBlockList& blocks) {
        if (blocks.size() == 1 && blocks[0] != nullptr && stream.GetByteOrder() == LittleEndian) {
            return !stream.WriteRawFixed<CChannelBlock::kFrameCount * 2>(blocks[0]->samples.data()).fail();
        }
        return WriteAny(stream, blocks);
    }

private:
    bool ReadAny(CBinaryFileStream& stream, const CChannelBlockList& blocks, uint16_t frameCount);
    bool WriteAny(CBinaryFileStream& stream, const CChannelBlockList& blocks);

    alignas(8) unsigned char buffer_[kBufferBytes];
};

}  // namespace ZQLib::ZQ
