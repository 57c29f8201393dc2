// The searching encoder held against the standard one. That the decoder (and the
// reference decoder) rebuild exactly what it measured is checked with the standard
// encoder's round trips in CodecRoundTripTest.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "TestSignals.h"
#include "codec/BlockDecoder.h"
#include "codec/BlockEncoder.h"

namespace ZQLib::ZQ {
namespace {

using namespace CodecTesting;

struct CEncoded {
    std::vector<uint8_t> block;
    std::array<int32_t, 16> reconstruction{};
    int32_t link = 0;
    CEncoderState state;
};

CEncoded encode(const int16_t* samples, int n, int32_t link, EEncoderQuality quality) {
    CEncoded result;
    result.block.assign(static_cast<size_t>(2 * n), 0);
    const auto encoder = quality == EEncoderQuality::Best ? encodeBlockSearchReconstruct : encodeBlockReconstruct;
    result.link = encoder(result.state, samples, result.block.data(), link, n, result.reconstruction.data());
    return result;
}

CEncoded encodeStandard(const int16_t* samples, int n, int32_t link) {
    return encode(samples, n, link, EEncoderQuality::Standard);
}

CEncoded encodeBest(const int16_t* samples, int n, int32_t link) {
    return encode(samples, n, link, EEncoderQuality::Best);
}

int64_t squaredError(const int16_t* samples, const std::array<int32_t, 16>& reconstruction) {
    int64_t error = 0;
    for (size_t i = 0; i < 16; ++i) {
        const int64_t difference = samples[i] - int64_t{reconstruction[i]};
        error += difference * difference;
    }
    return error;
}

struct CSignal {
    const char* name;
    std::vector<int16_t> samples;
};

std::vector<CSignal> signals() {
    return {
        {"music", musicLikeSignal(1500, 11)},
        {"pink noise", pinkNoiseSignal(1000, 12, 4000.0)},
        {"loud pink noise", pinkNoiseSignal(500, 13, 16000.0)},
        {"full-scale noise", noiseSignal(500, 14, 32767)},
        {"moderate noise", noiseSignal(500, 15, 3000)},
        {"faint noise", noiseSignal(500, 16, 40)},
        {"quiet sine", sineWave(300, 300.0, 200.0)},
        {"overdriven sine", sineWave(300, 50.0, 40000.0)},
        {"full-scale sine near the top frequency", sineWave(300, 2.1, 32767.0)},
        {"full-scale square, half period 3", squareWave(200, 3, 32767, -32768)},
        {"steep ramp into clipping", clippedRamp(100, 20000, 1000)},
        {"spikes every 7 samples", spikes(200, 7)},
        {"silence after every loud block", burstsAndSilence(400, 17, 1, 3)},
    };
}

// Given the same incoming link, the block the search writes is never further from its
// samples than the standard encoder's. The links are the search's own running link on
// even blocks and random ones on odd blocks, so that blocks start from every kind of
// state, including links far from the samples.
TEST(BlockSearchTest, NeverFurtherFromTheSamplesThanTheStandardChoice) {
    std::mt19937 random(2026);
    std::uniform_int_distribution<int32_t> anyLink(-32768, 32767);
    for (int n = 4; n <= 8; ++n) {
        size_t closer = 0;
        for (const CSignal& signal : signals()) {
            SCOPED_TRACE(std::string(signal.name) + ", width " + std::to_string(n));
            int32_t link = 0;
            for (size_t start = 0; start < signal.samples.size(); start += 16) {
                if ((start / 16) % 2 == 1) {
                    link = anyLink(random);
                }
                const int16_t* samples = &signal.samples[start];
                const int64_t standard = squaredError(samples, encodeStandard(samples, n, link).reconstruction);
                const CEncoded best = encodeBest(samples, n, link);
                const int64_t searched = squaredError(samples, best.reconstruction);
                ASSERT_LE(searched, standard) << "block " << start / 16 << ", link " << link;
                closer += searched < standard ? 1 : 0;
                link = best.link;
            }
        }
        // The search does find better blocks, at every width.
        EXPECT_GT(closer, 1000u) << "width " << n;
    }
}

// Where the standard block is already exact, the search writes it unchanged.
TEST(BlockSearchTest, KeepsAnExactStandardBlock) {
    const std::array<int16_t, 16> silence{};
    const std::vector<int16_t> steps = clippedRamp(1, 0, 1);
    for (int n = 4; n <= 8; ++n) {
        for (const int16_t* samples : {silence.data(), steps.data()}) {
            const CEncoded standard = encodeStandard(samples, n, 0);
            ASSERT_EQ(squaredError(samples, standard.reconstruction), 0) << "width " << n;
            const CEncoded best = encodeBest(samples, n, 0);
            EXPECT_EQ(best.block, standard.block) << "width " << n;
            EXPECT_EQ(best.link, standard.link);
            EXPECT_EQ(best.state.mode, standard.state.mode);
            EXPECT_EQ(best.state.parameter, standard.state.parameter);
        }
    }
}

// A link no block returns is a caller's fault: the search then writes the standard
// block (checked under the sanitizers for undefined behaviour) and a 16-bit link.
TEST(BlockSearchTest, LinkOutsideTheSampleRangeGivesTheStandardBlock) {
    const std::vector<int16_t> noise = noiseSignal(16, 21, 32767);
    const int32_t links[] = {INT32_MIN, INT32_MAX, -32769, 32768, -1000000, 1 << 30};
    for (int n = 4; n <= 8; ++n) {
        for (const int32_t link : links) {
            for (size_t start = 0; start < noise.size(); start += 16) {
                const CEncoded standard = encodeStandard(&noise[start], n, link);
                const CEncoded best = encodeBest(&noise[start], n, link);
                ASSERT_EQ(best.block, standard.block);
                ASSERT_EQ(best.link, standard.link);
                ASSERT_GE(best.link, -32768);
                ASSERT_LE(best.link, 32767);
            }
        }
    }
}

TEST(BlockSearchTest, UnknownWidthWritesNothing) {
    const std::array<int16_t, 16> samples{1, 2, 3};
    for (const int width : {0, 3, 9}) {
        std::vector<uint8_t> block(16, 0x5A);
        CEncoderState state;
        std::array<int32_t, 16> reconstruction;
        reconstruction.fill(7);
        EXPECT_EQ(encodeBlockSearchReconstruct(state, samples.data(), block.data(), -9, width, reconstruction.data()),
                  -9);
        EXPECT_EQ(encodeBlockSearch(state, samples.data(), block.data(), -9, width), -9);
        EXPECT_EQ(block, std::vector<uint8_t>(16, 0x5A));
        EXPECT_EQ(reconstruction[0], 7);
        EXPECT_EQ(state.mode, 0);
    }
}

// encodeBlock with a quality is the one entry the conversions need.
TEST(BlockSearchTest, QualityChoosesTheEncoder) {
    const std::vector<int16_t> music = musicLikeSignal(200, 22);
    for (int n = 4; n <= 8; ++n) {
        std::vector<uint8_t> expected(static_cast<size_t>(2 * n));
        std::vector<uint8_t> actual(static_cast<size_t>(2 * n));
        CEncoderState expectedState;
        CEncoderState actualState;
        int32_t standardLink = 0;
        int32_t bestLink = 0;
        for (size_t start = 0; start < music.size(); start += 16) {
            const int32_t link = encodeBlock(expectedState, &music[start], expected.data(), standardLink, n);
            standardLink =
                encodeBlock(actualState, &music[start], actual.data(), standardLink, n, EEncoderQuality::Standard);
            ASSERT_EQ(standardLink, link);
            ASSERT_EQ(actual, expected);

            const int32_t searched = encodeBlockSearch(expectedState, &music[start], expected.data(), bestLink, n);
            bestLink = encodeBlock(actualState, &music[start], actual.data(), bestLink, n, EEncoderQuality::Best);
            ASSERT_EQ(bestLink, searched);
            ASSERT_EQ(actual, expected);
        }
    }
}

double roundTripSnr(const std::vector<int16_t>& signal, int n, EEncoderQuality quality) {
    std::vector<int16_t> decoded(signal.size());
    std::vector<uint8_t> block(static_cast<size_t>(2 * n));
    CEncoderState encoder;
    CDecoderState decoder;
    int32_t encoderLink = 0;
    int32_t decoderLink = 0;
    for (size_t start = 0; start < signal.size(); start += 16) {
        encoderLink = encodeBlock(encoder, &signal[start], block.data(), encoderLink, n, quality);
        decoderLink = decodeBlock(decoder, block.data(), &decoded[start], decoderLink, n);
    }
    return signalToNoiseDb(signal, decoded);
}

// Over whole streams, where the links part ways, the search still ends up closer to
// the source at every width; at width 4 on music by well over 1.5 dB (it measures about
// 2.3 dB there). A search that fell back to the standard choice too often would fail.
TEST(BlockSearchTest, StreamsComeCloserToTheSource) {
    const std::vector<int16_t> music = musicLikeSignal(3000, 9);
    const std::vector<int16_t> pink = pinkNoiseSignal(3000, 9, 4000.0);
    for (int n = 4; n <= 8; ++n) {
        const double musicGain =
            roundTripSnr(music, n, EEncoderQuality::Best) - roundTripSnr(music, n, EEncoderQuality::Standard);
        const double pinkGain =
            roundTripSnr(pink, n, EEncoderQuality::Best) - roundTripSnr(pink, n, EEncoderQuality::Standard);
        RecordProperty("music_gain_db_width_" + std::to_string(n), std::to_string(musicGain));
        EXPECT_GT(musicGain, n == 4 ? 1.5 : 0.2) << "width " << n;
        EXPECT_GT(pinkGain, 0.2) << "width " << n;
    }
}

}  // namespace
}  // namespace ZQLib::ZQ
