// Which file channels feed which target channels: every map on a four-channel file of
// four different signals, mixes in the exact and in the dithered path, and the maps a
// file cannot serve.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SoundTestFiles.h"
#include "soundfile/ChannelMap.h"
#include "soundfile/SoundFileSource.h"
#include "support/TempDir.h"
#include "wavefile/ExternalTool.h"

namespace {

using namespace soundtest;
using ZQLib::ZQ::CChannelMap;
using ZQLib::ZQ::CSoundFileSource;

class ChannelMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new zqtest::TempDir;
        // Written by sox as WAVE_FORMAT_EXTENSIBLE (more than two channels).
        Synthesize(Quad(), 44100, 4, "-b 16", "20011s sine 300 sine 500 whitenoise pinknoise gain -2");
        const std::vector<int16_t> interleaved = SoxSamples(Quad());
        channels_.assign(4, {});
        for (size_t i = 0; i < interleaved.size(); ++i) {
            channels_[i % 4].push_back(interleaved[i]);
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path Quad() { return folder_->path() / "quad.wav"; }

    static zqtest::TempDir* folder_;
    static std::vector<std::vector<int16_t>> channels_;
};
zqtest::TempDir* ChannelMapTest::folder_ = nullptr;
std::vector<std::vector<int16_t>> ChannelMapTest::channels_;

TEST_F(ChannelMapTest, TakesTheNamedChannelsExactly) {
    const auto& in = channels_;
    const struct {
        const char* name;
        CChannelMap map;
        std::vector<std::vector<int16_t>> expected;
    } cases[] = {
        {"identity", CChannelMap::Identity(4), in},
        {"third alone", CChannelMap::Single(2), {in[2]}},
        {"fourth and second", CChannelMap::Pair(3, 1), {in[3], in[1]}},
        {"first twice", CChannelMap::Pair(0, 0), {in[0], in[0]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted converted = ConvertAll(Quad(), 44100, c.map);
        EXPECT_TRUE(converted.exact);
        EXPECT_EQ(converted.channels, c.expected);
    }
}

// The average of two 16-bit channels is exact when their sum is even, and lies halfway
// between two steps when it is odd: then either step, with equal chance.
TEST_F(ChannelMapTest, MixesTwoChannelsToTheirAverage) {
    const Converted converted = ConvertAll(Quad(), 44100, CChannelMap::Mix(2, 3));
    EXPECT_FALSE(converted.exact);
    ASSERT_EQ(converted.channels.size(), 1u);
    const std::vector<int16_t>& mix = converted.channels[0];
    ASSERT_EQ(mix.size(), channels_[2].size());
    size_t odd = 0;
    size_t roundedUp = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        const int sum = channels_[2][i] + channels_[3][i];
        if (sum % 2 == 0) {
            ASSERT_EQ(mix[i], sum / 2) << i;
            continue;
        }
        ++odd;
        const int below = (sum - 1) / 2;  // the step below the half, for either sign
        ASSERT_TRUE(mix[i] == below || mix[i] == below + 1) << i << ": " << sum;
        roundedUp += mix[i] == below + 1 ? 1 : 0;
    }
    ASSERT_GT(odd, 5000u);
    EXPECT_NEAR(static_cast<double>(roundedUp) / static_cast<double>(odd), 0.5, 0.03);
}

// A stereo file whose two channels are the same gives that channel back unchanged.
TEST_F(ChannelMapTest, MixOfTwoEqualChannelsIsTheChannel) {
    const fs::path dual = folder_->path() / "dual.wav";
    RunCommand("sox " + wavetest::Quoted(Quad()) + " " + wavetest::Quoted(dual) + " remix 3 3");
    const Converted converted = ConvertAll(dual, 44100, CChannelMap::Mix(0, 1));
    ASSERT_EQ(converted.channels.size(), 1u);
    EXPECT_EQ(converted.channels[0], channels_[2]);
}

// In the dithered path the mix is the float average, rounded with dither.
TEST_F(ChannelMapTest, MixesFloatChannelsWithinTheDither) {
    const fs::path file = folder_->path() / "float.wav";
    GenerateFloatWave(file, 44100, "0.6*sin(2*PI*300*t)|0.3*sin(2*PI*1234*t)", 0.5);
    const std::vector<float> floats = FfmpegFloatSamples(file);
    const Converted converted = ConvertAll(file, 44100, CChannelMap::Mix(0, 1));
    ASSERT_EQ(converted.channels.size(), 1u);
    const std::vector<int16_t>& mix = converted.channels[0];
    ASSERT_EQ(mix.size() * 2, floats.size());
    double errorSum = 0;
    for (size_t i = 0; i < mix.size(); ++i) {
        const double expected = (floats[2 * i] + floats[2 * i + 1]) * 0.5 * 32768.0;
        ASSERT_LT(std::abs(mix[i] - expected), 1.5) << i;
        errorSum += mix[i] - expected;
    }
    EXPECT_NEAR(errorSum / static_cast<double>(mix.size()), 0.0, 0.05);
}

// A mono file into a pair: both targets take its only channel.
TEST_F(ChannelMapTest, MonoFileFillsAPair) {
    const fs::path mono = folder_->path() / "mono.flac";
    RunCommand("sox " + wavetest::Quoted(Quad()) + " " + wavetest::Quoted(mono) + " remix 4");
    const Converted converted = ConvertAll(mono, 44100, CChannelMap::Pair(0, 0));
    EXPECT_TRUE(converted.exact);
    EXPECT_EQ(converted.channels, (std::vector<std::vector<int16_t>>{channels_[3], channels_[3]}));
}

TEST_F(ChannelMapTest, RefusesChannelsTheFileDoesNotHave) {
    const struct {
        CChannelMap map;
        const char* reason;
    } cases[] = {
        {CChannelMap::Single(4), "the file has no channel 5 (it has 4)"},
        {CChannelMap::Pair(0, 7), "the file has no channel 8 (it has 4)"},
        {CChannelMap::Mix(1, 4), "the file has no channel 5 (it has 4)"},
        {CChannelMap(), "no channel to read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        CSoundFileSource source;
        ASSERT_TRUE(source.Open(Quad().string()));
        EXPECT_FALSE(source.Start(44100, c.map));
        EXPECT_EQ(source.LastDetail().subject, Quad().string());
        EXPECT_EQ(source.LastDetail().reason, c.reason);
        int16_t sample = 0;
        int16_t* buffers[] = {&sample};
        EXPECT_FALSE(source.Read(buffers, 1));
    }
}

TEST(ChannelMap, KeepsAtMostEightTargets) {
    EXPECT_EQ(CChannelMap::Identity(12).Size(), CChannelMap::kMaxTargets);
    EXPECT_EQ(CChannelMap::Identity(12)[7].first, 7);
    EXPECT_EQ(CChannelMap::Mix(0, 1).HighestFileChannel(), 1);
    EXPECT_TRUE(CChannelMap::Mix(0, 1).HasMix());
    EXPECT_FALSE(CChannelMap::Pair(1, 0).HasMix());
    EXPECT_EQ(CChannelMap::Pair(1, 0).HighestFileChannel(), 1);
}

}  // namespace
