#include "wavefile/InterleavedSampleTransfer.h"

#include <algorithm>
#include <cstring>

namespace ZQLib::ZQ {

namespace {

constexpr size_t kSampleBytes = 2;
constexpr size_t kSamplesPerBuffer = CInterleavedSampleTransfer::kBufferBytes / kSampleBytes;

inline uint16_t SwapBytes(uint16_t value) {
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

// The stream reverses every multi-byte value unless its order is little-endian.
inline bool NeedsSwap(const CBinaryFileStream& stream) {
    return stream.GetByteOrder() != LittleEndian;
}

// Walks the interleaved order: frame by frame, channel by channel.
struct CFrameCursor {
    size_t frame = 0;
    size_t channel = 0;
    size_t channels;

    void Advance() {
        if (++channel == channels) {
            channel = 0;
            ++frame;
        }
    }
};

template <bool swap>
void Deinterleave(const unsigned char* bytes, size_t count, const CChannelBlockList& blocks, CFrameCursor& cursor) {
    for (size_t i = 0; i < count; ++i) {
        uint16_t value;
        std::memcpy(&value, bytes + i * kSampleBytes, kSampleBytes);
        if constexpr (swap) {
            value = SwapBytes(value);
        }
        if (CChannelBlock* block = blocks[cursor.channel]) {
            block->samples[cursor.frame] = static_cast<int16_t>(value);
        }
        cursor.Advance();
    }
}

template <bool swap>
void Interleave(unsigned char* bytes, size_t count, const CChannelBlockList& blocks, CFrameCursor& cursor) {
    for (size_t i = 0; i < count; ++i) {
        auto value = static_cast<uint16_t>(blocks[cursor.channel]->samples[cursor.frame]);
        if constexpr (swap) {
            value = SwapBytes(value);
        }
        std::memcpy(bytes + i * kSampleBytes, &value, kSampleBytes);
        cursor.Advance();
    }
}

}  // namespace

bool CInterleavedSampleTransfer::Read(CBinaryFileStream& stream, const CChannelBlockList& blocks, uint16_t frameCount) {
    if (frameCount > CChannelBlock::kFrameCount) {
        return false;
    }
    const bool swap = NeedsSwap(stream);
    CFrameCursor cursor{.channels = blocks.size()};
    size_t remaining = size_t{frameCount} * blocks.size();
    while (remaining > 0) {
        const size_t count = std::min(remaining, kSamplesPerBuffer);
        stream.ReadRaw(buffer_, static_cast<std::streamsize>(count * kSampleBytes));
        if (stream.fail()) {
            return false;
        }
        if (swap) {
            Deinterleave<true>(buffer_, count, blocks, cursor);
        } else {
            Deinterleave<false>(buffer_, count, blocks, cursor);
        }
        remaining -= count;
    }
    return true;
}

bool CInterleavedSampleTransfer::Write(CBinaryFileStream& stream, const CChannelBlockList& blocks) {
    if (std::find(blocks.begin(), blocks.end(), nullptr) != blocks.end()) {
        return false;
    }
    const bool swap = NeedsSwap(stream);
    CFrameCursor cursor{.channels = blocks.size()};
    size_t remaining = size_t{CChannelBlock::kFrameCount} * blocks.size();
    while (remaining > 0) {
        const size_t count = std::min(remaining, kSamplesPerBuffer);
        if (swap) {
            Interleave<true>(buffer_, count, blocks, cursor);
        } else {
            Interleave<false>(buffer_, count, blocks, cursor);
        }
        stream.WriteRaw(buffer_, static_cast<std::streamsize>(count * kSampleBytes));
        if (stream.fail()) {
            return false;
        }
        remaining -= count;
    }
    return true;
}

}  // namespace ZQLib::ZQ
