#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "codec/CodecState.h"

namespace ZQLib::ZQ {

// One channel's block of 16 frames as it passes between the take data, the codec and
// a wave file: the compressed bytes, the 16 samples, and the value the codec carries
// from one block to the next.
class CChannelBlock {
public:
    static constexpr uint8_t kFrameCount = 16;
    static constexpr uint8_t kMaxBlockBytes = 16;

    explicit CChannelBlock(uint8_t blockWidth = 8)
        : width(blockWidth), blockBytes(static_cast<uint8_t>(2 * blockWidth)) {
        Clear();
    }

    // Silence: compressed bytes, samples and link all 0.
    void Clear() {
        compressed.fill(0);
        samples.fill(0);
        link = 0;
    }

    uint8_t width;       // bits per sample of the compressed block, 4 to 8
    uint8_t blockBytes;  // 2 * width
    uint8_t frameCount = kFrameCount;
    std::array<uint8_t, kMaxBlockBytes> compressed{};
    std::array<int16_t, kFrameCount> samples{};
    int32_t link = 0;
    CDecoderState decoder;
    CEncoderState encoder;
};

// One entry per channel, in channel order. For reading, an entry may be null: that
// channel's samples are read and dropped.
using CChannelBlockList = std::vector<CChannelBlock*>;

}  // namespace ZQLib::ZQ
