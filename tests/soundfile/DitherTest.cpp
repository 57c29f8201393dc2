// The arithmetic of a conversion: rounding to 16 bits with dither and saturation, the
// dither's distribution, the converted frame count, and the format's description.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "soundfile/Dither.h"
#include "soundfile/SoundFileFormat.h"
#include "soundfile/SoundFileSource.h"

namespace {

using ZQLib::ZQ::CDitherNoise;
using ZQLib::ZQ::ConvertedFrameCount;
using ZQLib::ZQ::CSoundFileFormat;
using ZQLib::ZQ::QuantiseTo16;

TEST(Quantise, RoundsSaturatesAndCountsWhatDoesNotFit) {
    constexpr float kStep = 1.0f / 32768;
    const struct {
        float sample;
        float dither;
        int16_t expected;
        bool clipped;
    } cases[] = {
        {0.0f, 0.0f, 0, false},
        {100.4f * kStep, 0.0f, 100, false},
        {100.5f * kStep, 0.0f, 101, false},  // halves up
        {-100.5f * kStep, 0.0f, -100, false},
        {100.2f * kStep, 0.9f, 101, false},
        {100.2f * kStep, -0.9f, 99, false},
        {32767.0f * kStep, 0.0f, 32767, false},
        {32767.4f * kStep, 0.0f, 32767, false},
        {32767.4f * kStep, 0.9f, 32767, false},  // over by the dither alone: saturated, not counted
        {-1.0f, 0.0f, -32768, false},
        {-1.0f, -0.9f, -32768, false},
        {32767.5f * kStep, 0.0f, 32767, false},  // at full scale: saturated by less than a step
        {1.0f, -0.9f, 32767, false},
        {1.0f, 0.9f, 32767, false},
        {32768.1f * kStep, 0.0f, 32767, true},  // beyond full scale
        {-32768.4f * kStep, 0.0f, -32768, false},
        {1.5f, 0.0f, 32767, true},
        {-32768.6f * kStep, 0.0f, -32768, true},
        {-3.0f, 0.5f, -32768, true},
        {std::numeric_limits<float>::infinity(), 0.0f, 32767, true},
        {-std::numeric_limits<float>::infinity(), 0.0f, -32768, true},
        {std::numeric_limits<float>::quiet_NaN(), 0.3f, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sample * 32768 << " + " << c.dither);
        uint64_t clipped = 0;
        EXPECT_EQ(QuantiseTo16(c.sample, c.dither, clipped), c.expected);
        EXPECT_EQ(clipped, c.clipped ? 1u : 0u);
    }
}

// TPDF: the difference of two uniform values, so between -1 and 1, mean 0, variance 1/6,
// and three quarters of the values within half a step.
TEST(DitherNoise, IsTriangularBetweenMinusOneAndOneStep) {
    CDitherNoise noise(42);
    constexpr int kCount = 1'000'000;
    double sum = 0;
    double squares = 0;
    int inner = 0;
    for (int i = 0; i < kCount; ++i) {
        const float value = noise.Tpdf();
        ASSERT_GT(value, -1.0f);
        ASSERT_LT(value, 1.0f);
        sum += value;
        squares += double{value} * value;
        inner += std::abs(value) < 0.5f ? 1 : 0;
    }
    EXPECT_NEAR(sum / kCount, 0.0, 0.002);
    EXPECT_NEAR(squares / kCount, 1.0 / 6, 0.002);
    EXPECT_NEAR(static_cast<double>(inner) / kCount, 0.75, 0.002);
}

TEST(DitherNoise, RepeatsForASeedAndDiffersBetweenSeeds) {
    CDitherNoise first(7);
    CDitherNoise again(7);
    CDitherNoise other(8);
    CDitherNoise zero(0);
    int differences = 0;
    int ones = 0;
    for (int i = 0; i < 1000; ++i) {
        const float value = first.Tpdf();
        EXPECT_EQ(value, again.Tpdf());
        differences += value != other.Tpdf() ? 1 : 0;
        ones += zero.Bit();
    }
    EXPECT_GT(differences, 990);
    EXPECT_NEAR(ones, 500, 60);  // a seed of 0 runs too
}

// Dithered, a level between two steps is kept on average: what makes the rounding error
// noise rather than distortion.
TEST(DitherNoise, KeepsLevelsBelowOneStepOnAverage) {
    CDitherNoise noise(1);
    for (const float level : {0.25f, -0.4f, 3.7f}) {
        uint64_t clipped = 0;
        double sum = 0;
        constexpr int kCount = 200'000;
        for (int i = 0; i < kCount; ++i) {
            sum += QuantiseTo16(level / 32768, noise.Tpdf(), clipped);
        }
        EXPECT_NEAR(sum / kCount, level, 0.01);
    }
}

// Rounded to the nearest frame, halves up: the counts sox gives for the same lengths.
TEST(ConvertedFrameCount, IsTheLengthRoundedToTheNearestFrame) {
    const struct {
        uint64_t frames;
        uint32_t rate;
        uint32_t target;
        uint64_t expected;
    } cases[] = {
        {0, 48000, 44100, 0},
        {1, 48000, 44100, 1},
        {2, 48000, 44100, 2},
        {7, 48000, 44100, 6},
        {100, 48000, 44100, 92},
        {1001, 48000, 44100, 920},
        {48000, 48000, 44100, 44100},
        {48001, 48000, 44100, 44101},
        {48011, 48000, 44100, 44110},
        {96007, 48000, 44100, 88206},
        {1, 96000, 32000, 0},  // a third of a frame
        {3, 96000, 64000, 2},
        {5, 44100, 88200, 10},
        {12345, 44100, 44100, 12345},
        {uint64_t{1} << 40, 1000, 768000, (uint64_t{1} << 40) * 768},  // no overflow on the way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " at " << c.rate << " to " << c.target);
        EXPECT_EQ(ConvertedFrameCount(c.frames, c.rate, c.target), c.expected);
    }
}

TEST(SoundFileFormat, DescribesRateEncodingChannelsAndKind) {
    CSoundFileFormat format;
    format.container = "FLAC";
    format.encoding = "24-bit";
    format.sampleRate = 48000;
    format.channels = 2;
    EXPECT_EQ(format.Describe(), "48000 Hz, 24-bit, stereo, FLAC");
    format.container = "MP3";
    format.encoding.clear();
    format.channels = 1;
    EXPECT_EQ(format.Describe(), "48000 Hz, mono, MP3");
    format.channels = 6;
    EXPECT_EQ(format.Describe(), "48000 Hz, 6 channels, MP3");
}

}  // namespace
