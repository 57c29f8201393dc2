// Feeds arbitrary samples and links to both encoders and holds the searching one to its
// promises: the decoder rebuilds exactly the samples it measured, its link is the last
// of them, and given the same incoming link its block is never further from the
// samples than the standard encoder's.
//
// Input: one byte for the width (4 + byte % 5), two for the first link (little-endian,
// any 16-bit value), then blocks of 16 little-endian samples; between blocks the
// search's own link is carried, as in a stream.
#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/BlockDecoder.h"
#include "codec/BlockEncoder.h"

namespace {

using namespace ZQLib::ZQ;

int64_t squaredError(const std::array<int16_t, 16>& samples, const std::array<int32_t, 16>& levels) {
    int64_t error = 0;
    for (size_t i = 0; i < 16; ++i) {
        const int64_t difference = samples[i] - int64_t{levels[i]};
        error += difference * difference;
    }
    return error;
}

void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kBlockBytes = 32;
    if (size < 3) {
        return 0;
    }
    const int width = 4 + data[0] % 5;
    int32_t link = static_cast<int16_t>(data[1] | (data[2] << 8));
    for (size_t offset = 3; offset + kBlockBytes <= size; offset += kBlockBytes) {
        std::array<int16_t, 16> samples;
        for (size_t i = 0; i < 16; ++i) {
            samples[i] = static_cast<int16_t>(data[offset + 2 * i] | (data[offset + 2 * i + 1] << 8));
        }
        std::array<uint8_t, 16> standardBlock{};
        std::array<int32_t, 16> standardLevels{};
        CEncoderState standardState;
        encodeBlockReconstruct(standardState, samples.data(), standardBlock.data(), link, width, standardLevels.data());

        std::array<uint8_t, 16> block{};
        std::array<int32_t, 16> levels{};
        CEncoderState state;
        const int32_t next =
            encodeBlockSearchReconstruct(state, samples.data(), block.data(), link, width, levels.data());
        check(squaredError(samples, levels) <= squaredError(samples, standardLevels));

        std::array<int16_t, 16> decoded{};
        CDecoderState decoder;
        const int32_t decodedLink = decodeBlock(decoder, block.data(), decoded.data(), link, width);
        for (size_t i = 0; i < 16; ++i) {
            check(decoded[i] == levels[i]);
        }
        check(decodedLink == next && next == levels[15]);
        check(decoder.mode == state.mode && decoder.parameter == state.parameter);
        link = next;
    }
    return 0;
}
