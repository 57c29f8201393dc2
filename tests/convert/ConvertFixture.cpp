/*
 * Test helpers for the conversion tests, built on the codec's block encoder and decoder. The codec
 * works in blocks of 16 samples, each block taking 2 × width bytes. EncodeTake runs the encoder
 * and decoder side by side, so its decoded output is exactly what a reader of the whole stream
 * hears. Decode replays a slice of blocks with a link value held by the caller, so that one call
 * can continue from where the previous one stopped. Tones makes the reference signal and Faded
 * applies the linear ramp an event gets at both ends. WriteWav writes a 44-byte-header PCM file by
 * hand, and ReadOurWav accepts only the 46-byte-header layout an export writes.
 */
#include "ConvertFixture.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "codec/BlockDecoder.h"
#include "codec/BlockEncoder.h"
#include "codec/CodecState.h"
#include "support/Files.h"

namespace zqtest {

EncodedTake EncodeTake(const std::vector<int16_t>& samples, int width, ZQLib::ZQ::EEncoderQuality quality) {
    EncodedTake take;
    ZQLib::ZQ::CEncoderState encoder;
    ZQLib::ZQ::CDecoderState decoder;
    int32_t encodeLink = 0;
    int32_t decodeLink = 0;
    // Each block of 16 samples encodes to 2 × width bytes; for example, width 8 gives 16 bytes a
    // block.
    const size_t blockBytes = 2 * static_cast<size_t>(width);
    // Samples past the last whole block are dropped: 100 samples give 6 blocks, and the last 4
    // samples are ignored.
    const size_t blocks = samples.size() / 16;
    take.blocks.resize(blocks * blockBytes);
    take.decoded.resize(blocks * 16);
    for (size_t i = 0; i < blocks; ++i) {
        uint8_t* block = take.blocks.data() + i * blockBytes;
        // Encoder and decoder each carry their own link value from block to block. Decoding each
        // block right after it is encoded yields what a decoder fed the stream from the start
        // would produce.
        encodeLink = ZQLib::ZQ::encodeBlock(encoder, samples.data() + i * 16, block, encodeLink, width, quality);
        decodeLink = ZQLib::ZQ::decodeBlock(decoder, block, take.decoded.data() + i * 16, decodeLink, width);
    }
    return take;
}

// Each call starts a fresh decoder state; only `link` carries over between calls. The caller must
// keep first + count within the blocks given.
std::vector<int16_t> Decode(const std::vector<uint8_t>& blocks, int width, size_t first, size_t count, int32_t& link) {
    ZQLib::ZQ::CDecoderState decoder;
    std::vector<int16_t> samples(count * 16);
    const size_t blockBytes = 2 * static_cast<size_t>(width);
    for (size_t i = 0; i < count; ++i) {
        link = ZQLib::ZQ::decodeBlock(decoder, blocks.data() + (first + i) * blockBytes, samples.data() + i * 16, link,
                                      width);
    }
    return samples;
}

std::vector<int16_t> Tones(uint32_t blocks, uint32_t seed) {
    std::vector<int16_t> samples(size_t{blocks} * 16);
    // The seed picks a base of 110, 220, 330, 440 or 550 Hz from seed % 5; for example, seed 1
    // gives 220 Hz.
    const double base = 110.0 * (1 + seed % 5);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / 44100.0;
        // A 2 Hz envelope swinging between 0 and 1, so the level changes across the take.
        const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 2.0 * t);
        // The three partials' weights add up to 0.95, so 20000 × envelope × v stays below 19000 in
        // magnitude and fits in int16.
        const double v = 0.5 * std::sin(2 * M_PI * base * t) + 0.3 * std::sin(2 * M_PI * base * 2.01 * t) +
                         0.15 * std::sin(2 * M_PI * base * 3.02 * t);
        samples[i] = static_cast<int16_t>(std::lround(20000.0 * envelope * v));
    }
    return samples;
}

std::vector<int16_t> Faded(std::vector<int16_t> samples, int32_t fadeBlocks) {
    // The ramp is fadeBlocks × 16 samples long at each end; for example, 16 blocks give a divisor
    // of 256.
    const int64_t divisor = int64_t{fadeBlocks} * 16;
    const int64_t n = static_cast<int64_t>(samples.size());
    for (int64_t i = 0; i < n; ++i) {
        int64_t gain = -1;
        // Ramp up: the first sample gets gain 0 and so becomes silent. When the signal is shorter
        // than two ramps, this branch wins where both would apply.
        if (i < divisor) {
            gain = i;
        } else if (i >= n - divisor) {
            gain = n - i;
        }
        if (gain >= 0) {
            // The product is formed in int64, so it cannot overflow before the division. Integer
            // division truncates toward zero; with divisor 256, sample 128 of a value of 1001
            // becomes 500.
            samples[static_cast<size_t>(i)] = static_cast<int16_t>(samples[static_cast<size_t>(i)] * gain / divisor);
        }
    }
    return samples;
}

void WriteWav(const std::filesystem::path& path, uint16_t channels, uint32_t rate,
              const std::vector<int16_t>& interleaved) {
    std::vector<uint8_t> bytes;
    bytes.reserve(44 + interleaved.size() * 2);
    // Appends the low n bytes of v, least significant byte first, as RIFF expects.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(t[i]));
    };
    const uint32_t data = static_cast<uint32_t>(interleaved.size() * 2);
    tag("RIFF");
    // The RIFF size counts every byte after its own 8-byte chunk header: 36 header bytes plus the
    // data.
    put(36 + data, 4);
    tag("WAVE");
    tag("fmt ");
    // A 16-byte fmt chunk holding format 1, integer PCM.
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    // Byte rate and block align; stereo at 44100 Hz gives 176400 bytes a second and 4 bytes a
    // frame.
    put(rate * channels * 2u, 4);
    put(channels * 2u, 2);
    put(16, 2);
    tag("data");
    put(data, 4);
    // The cast to uint16 keeps a negative sample's two's-complement bits.
    for (int16_t s : interleaved)
        put(static_cast<uint16_t>(s), 2);
    WriteBytes(path, bytes);
}

WavContent ReadOurWav(const std::filesystem::path& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    auto get = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= uint32_t{b.at(at + static_cast<size_t>(i))} << (8 * i);
        return v;
    };
    // Accepts only a file whose RIFF size equals its length minus 8 and whose data size, at byte
    // 42, equals its length minus 46. A file with the 44-byte header that WriteWav writes does not
    // pass this check.
    if (b.size() < 46 || std::string(b.begin(), b.begin() + 4) != "RIFF" || get(4, 4) != b.size() - 8 ||
        get(42, 4) != b.size() - 46) {
        throw std::runtime_error("not a complete wave file: " + path.string());
    }
    WavContent content;
    content.channels = static_cast<uint16_t>(get(22, 2));
    content.rate = get(24, 4);
    // A lone trailing byte is skipped, because each sample needs two bytes.
    for (size_t at = 46; at + 1 < b.size(); at += 2) {
        content.samples.push_back(static_cast<int16_t>(get(at, 2)));
    }
    return content;
}

}  // namespace zqtest
