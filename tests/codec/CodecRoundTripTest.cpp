/*
 * Runs each test signal through a block encoder and decodes the bytes it writes, sixteen samples
 * per block, for every width from 4 to 8 and both encoder qualities. The first test steps the
 * block decoder alongside the encoder. Each side feeds the link it returned into its next block,
 * and after every block the samples, links and state fields must match. The second test decodes
 * every fifth block again with the stateless reference decoder, handing it the link that entered
 * that block. A separate test encodes music without reconstruction and checks a decibel floor for
 * each width.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ReferenceDecoder.h"
#include "TestSignals.h"
#include "codec/BlockDecoder.h"
#include "codec/BlockEncoder.h"

// Encoding then decoding a stream must give back exactly what the encoder reconstructed,
// block after block with the link carried, for every width, for both encoders, and for
// signals chosen to push the encoders to their limits.
namespace ZQLib::ZQ {
namespace {

using namespace CodecTesting;

// One test signal. `name` labels failures through SCOPED_TRACE, `make` builds the samples only
// when the case runs, and `firstLink` is the link both encoder and decoder start from, 0 unless
// given.
struct CSignalCase {
    const char* name;
    std::function<std::vector<int16_t>()> make;
    int32_t firstLink = 0;
};

// Builds a fresh list on each call. Every generator returns a multiple of 16 samples, so each step
// of the block loops has a full block to read.
std::vector<CSignalCase> signalCases() {
    return {
        {"music, a long run", [] { return musicLikeSignal(6000, 1); }},
        {"full-scale noise", [] { return noiseSignal(2000, 2, 32767); }},
        {"moderate noise", [] { return noiseSignal(1000, 3, 3000); }},
        {"faint noise from a high link", [] { return noiseSignal(500, 4, 40); }, 12345},
        {"alternating -32768 and 32767", [] { return squareWave(300, 1, 32767, -32768); }},
        {"full-scale square, half period 3", [] { return squareWave(300, 3, 32767, -32768); }},
        {"full-scale square, half period 8", [] { return squareWave(300, 8, -32768, 32767); }},
        {"full-scale square, half period 37", [] { return squareWave(300, 37, 32767, -32768); }},
        {"square between 0 and 32767", [] { return squareWave(300, 5, 32767, 0); }},
        {"ramp up into clipping", [] { return clippedRamp(300, 0, 97); }},
        {"steep ramp up into clipping", [] { return clippedRamp(100, 20000, 1000); }},
        {"ramp down into clipping", [] { return clippedRamp(300, 30000, -523); }},
        {"ramp of 4096 per sample", [] { return clippedRamp(100, -32768, 4096); }},
        {"overdriven sine", [] { return sineWave(500, 50.0, 40000.0); }},
        {"full-scale sine near the top frequency", [] { return sineWave(500, 2.1, 32767.0); }},
        {"quiet sine", [] { return sineWave(500, 300.0, 200.0); }},
        {"silence after every loud block", [] { return burstsAndSilence(1000, 5, 1, 3); }},
        {"loud pairs and single silent blocks", [] { return burstsAndSilence(1000, 6, 2, 1); }},
        {"spikes every 7 samples", [] { return spikes(300, 7); }},
        {"spikes every 23 samples", [] { return spikes(300, 23); }},
        {"stuck at -32768", [] { return clippedRamp(50, -32768, 0); }},
        {"stuck at 32767", [] { return clippedRamp(50, 32767, 0); }},
        {"silence after a link of 32767", [] { return clippedRamp(20, 0, 0); }, 32767},
        {"silence after a link of -32768", [] { return clippedRamp(20, 0, 0); }, -32768},
        {"-32768 after a link of 32767", [] { return clippedRamp(20, -32768, 0); }, 32767},
    };
}

// Width and encoder.
class CodecRoundTripTest : public ::testing::TestWithParam<std::tuple<int, EEncoderQuality>> {
protected:
    int width() const { return std::get<0>(GetParam()); }

    // Encodes one block with the encoder chosen by the test parameter. It writes 2 * width bytes
    // to `block` and 16 reconstructed samples to `reconstruction`, and returns the link for the
    // next block.
    int32_t encode(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link,
                   int32_t* reconstruction) const {
        if (std::get<1>(GetParam()) == EEncoderQuality::Best) {
            return encodeBlockSearchReconstruct(state, samples, block, link, width(), reconstruction);
        }
        return encodeBlockReconstruct(state, samples, block, link, width(), reconstruction);
    }
};

TEST_P(CodecRoundTripTest, DecoderRebuildsTheEncodersReconstruction) {
    const int n = width();
    for (const CSignalCase& signalCase : signalCases()) {
        SCOPED_TRACE(signalCase.name);
        const std::vector<int16_t> signal = signalCase.make();
        // Sixteen samples of n bits fill 16n bits, which is 2n bytes: 8 bytes at width 4 and 16 at
        // width 8.
        std::vector<uint8_t> block(static_cast<size_t>(2 * n));
        // Both states live for the whole signal, so the mode and parameter compared below are the
        // values carried from block to block.
        CEncoderState encoder;
        CDecoderState decoder;
        int32_t encoderLink = signalCase.firstLink;
        int32_t decoderLink = signalCase.firstLink;
        for (size_t start = 0; start < signal.size(); start += 16) {
            const size_t blockIndex = start / 16;
            std::array<int32_t, 16> reconstruction{};
            std::array<int16_t, 16> decoded{};
            // Neither side sees the other's link, so a disagreement shows at the block where it
            // starts instead of being hidden by a shared value.
            encoderLink = encode(encoder, &signal[start], block.data(), encoderLink, reconstruction.data());
            decoderLink = decodeBlock(decoder, block.data(), decoded.data(), decoderLink, n);

            for (size_t i = 0; i < 16; ++i) {
                ASSERT_EQ(decoded[i], reconstruction[i]) << "block " << blockIndex << ", sample " << i;
            }
            ASSERT_EQ(decoderLink, encoderLink) << "block " << blockIndex;
            // The returned link is the block's last decoded sample.
            ASSERT_EQ(decoderLink, decoded[15]);
            ASSERT_EQ(decoder.mode, encoder.mode) << "block " << blockIndex;
            ASSERT_EQ(decoder.parameter, encoder.parameter) << "block " << blockIndex;
            ASSERT_EQ(decoder.stepMask, encoder.stepMask);
            ASSERT_EQ(decoder.offset, encoder.offset);
        }
    }
}

TEST_P(CodecRoundTripTest, EncodedBlocksAgreeWithTheReferenceDecoder) {
    const int n = width();
    for (const CSignalCase& signalCase : signalCases()) {
        SCOPED_TRACE(signalCase.name);
        const std::vector<int16_t> signal = signalCase.make();
        std::vector<uint8_t> block(static_cast<size_t>(2 * n));
        CEncoderState encoder;
        int32_t link = signalCase.firstLink;
        // Every 5th block is enough: the reference is slow.
        for (size_t start = 0; start < signal.size(); start += 16) {
            std::array<int32_t, 16> reconstruction{};
            // referenceDecode needs the link that entered the block, and the encode call
            // overwrites `link`, so the old value is kept first.
            const int32_t previous = link;
            link = encode(encoder, &signal[start], block.data(), link, reconstruction.data());
            // The encoder still runs on every block, so its state and link match a full run. Only
            // the comparison is skipped, which keeps blocks 0, 5, 10 and so on.
            if ((start / 16) % 5 != 0) {
                continue;
            }
            // The reference keeps no state between calls and reads mode, parameter and fields from
            // the bytes alone, so each sampled block is checked on its own.
            const CReferenceDecoded reference = referenceDecode(block.data(), n, previous);
            for (size_t i = 0; i < 16; ++i) {
                ASSERT_EQ(reference.samples[i], reconstruction[i]) << "sample " << start + i;
            }
            ASSERT_EQ(reference.link, link);
            ASSERT_EQ(reference.mode, encoder.mode);
            ASSERT_EQ(reference.parameter, encoder.parameter);
        }
    }
}

// The quality each width reaches on music, as a floor about 10 dB below what it does
// (about 45 dB at width 4 and 6 dB more per bit): a wrong mode choice or step would
// fall through it while the round trips still pass.
struct CQualityFloor {
    int width;
    double minimumSnrDb;
};

// Encodes 3000 blocks of music with the plain encoder at each width, starting from fresh states,
// and decodes every block into its 16-sample slot. Each SNR is recorded as a test property, and
// EXPECT_GE lets every width report even after one falls short.
TEST(CodecQualityTest, MusicKeepsAReasonableSignalToNoiseRatio) {
    // The floors rise by 6 dB per bit of width, from 35 at width 4 to 59 at width 8.
    const CQualityFloor floors[] = {{4, 35.0}, {5, 41.0}, {6, 47.0}, {7, 53.0}, {8, 59.0}};
    const std::vector<int16_t> music = musicLikeSignal(3000, 9);
    for (const CQualityFloor& floor : floors) {
        std::vector<int16_t> decoded(music.size());
        std::vector<uint8_t> block(static_cast<size_t>(2 * floor.width));
        CEncoderState encoder;
        CDecoderState decoder;
        int32_t encoderLink = 0;
        int32_t decoderLink = 0;
        for (size_t start = 0; start < music.size(); start += 16) {
            encoderLink = encodeBlock(encoder, &music[start], block.data(), encoderLink, floor.width);
            decoderLink = decodeBlock(decoder, block.data(), &decoded[start], decoderLink, floor.width);
        }
        const double snr = signalToNoiseDb(music, decoded);
        RecordProperty("snr_db_width_" + std::to_string(floor.width), std::to_string(snr));
        EXPECT_GE(snr, floor.minimumSnrDb) << "width " << floor.width;
    }
}

// Range(4, 9) yields widths 4 to 8, and Combine pairs each width with both qualities. That gives
// ten instances, named for example Width4Standard or Width8Best.
INSTANTIATE_TEST_SUITE_P(EveryWidthAndEncoder, CodecRoundTripTest,
                         ::testing::Combine(::testing::Range(4, 9),
                                            ::testing::Values(EEncoderQuality::Standard, EEncoderQuality::Best)),
                         [](const ::testing::TestParamInfo<std::tuple<int, EEncoderQuality>>& info) {
                             const bool best = std::get<1>(info.param) == EEncoderQuality::Best;
                             return "Width" + std::to_string(std::get<0>(info.param)) + (best ? "Best" : "Standard");
                         });

}  // namespace
}  // namespace ZQLib::ZQ
