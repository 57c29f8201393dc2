// Files of more than 16 bits, or at another rate, converted by the source beside the same
// files converted by sox (`sox in -b 16 -r <rate> out.wav`, its own resampler and
// dither): the two differ by little more than the two dithers. The frame count is
// sox's, and is met exactly; clipping is counted, never wrapped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SoundTestFiles.h"
#include "soundfile/SoundFileSource.h"
#include "support/TempDir.h"
#include "wavefile/ExternalTool.h"

namespace {

using namespace soundtest;
using wavetest::Quoted;
using ZQLib::ZQ::CChannelMap;
using ZQLib::ZQ::ConvertedFrameCount;
using ZQLib::ZQ::CSoundFileSource;

// Left a sweep up to 86 % of the lower rate's band, which both resamplers pass alike;
// right a tone; 1 dB below full scale.
std::string Music(uint32_t rate, uint32_t targetRate) {
    const uint32_t top = std::min(rate, targetRate) * 43 / 100;
    return "3 sine 20-" + std::to_string(top) + " sine 997 gain -1";
}

struct ConversionCase {
    const char* name;
    uint32_t rate;
    // sox's output options that store the file, and the file's extension.
    const char* storage;
    const char* extension;
    uint32_t targetRate;
    bool resampled;
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

const ConversionCase kConversionCases[] = {
    {"wav24-48k", 48000, "-b 24", "wav", 44100, true},
    {"wav24-96k", 96000, "-b 24", "wav", 44100, true},
    {"float-48k", 48000, "-e float -b 32", "wav", 44100, true},
    {"flac24-48k", 48000, "-b 24", "flac", 44100, true},
    {"aiff24-88k", 88200, "-b 24", "aiff", 44100, true},
    {"wav16-22k", 22050, "-b 16", "wav", 44100, true},
    {"wav16-48k-to-32k", 48000, "-b 16", "wav", 32000, true},
    {"wav24-44k-to-48k", 44100, "-b 24", "wav", 48000, true},
    {"wav24-44k", 44100, "-b 24", "wav", 44100, false},
    {"wav32-44k", 44100, "-b 32", "wav", 44100, false},
    {"float-44k", 44100, "-e float -b 32", "wav", 44100, false},
    {"double-44k", 44100, "-e float -b 64", "wav", 44100, false},
    {"caf24-44k", 44100, "-b 24", "caf", 44100, false},
};

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {
protected:
    zqtest::TempDir folder_;
};

TEST_P(ConversionTest, MatchesSoxWellAboveTheDitherNoise) {
    const ConversionCase& c = GetParam();
    const fs::path file = folder_.path() / (std::string("in.") + c.extension);
    Synthesize(file, c.rate, 2, c.storage, Music(c.rate, c.targetRate));
    const fs::path bySox = folder_.path() / "sox.wav";
    RunCommand("sox " + Quoted(file) + " -b 16 -r " + std::to_string(c.targetRate) + " " + Quoted(bySox));
    const std::vector<int16_t> reference = SoxSamples(bySox);

    const Converted converted = ConvertAll(file, c.targetRate, CChannelMap::Identity(2));
    EXPECT_FALSE(converted.exact);
    EXPECT_EQ(converted.resampled, c.resampled);
    const std::vector<int16_t> ours = Interleave(converted);
    EXPECT_EQ(ours.size(), reference.size()) << "sox's frame count";
    const double snr = FullScaleSnr(ours, reference);
    RecordProperty("snr_db", std::to_string(snr));
    std::printf("%-18s SNR against sox %.1f dB\n", c.name, snr);
    EXPECT_GT(snr, 82.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConversionTest, ::testing::ValuesIn(kConversionCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// Lossy files, decoded by libsndfile, beside the same files decoded by ffmpeg (to float)
// and rounded to 16 bits by sox: the decoders agree down to the dither, and libsndfile
// drops the encoder's delay and padding as ffmpeg does. (Compared at the file's own
// rate: the two resamplers treat the codecs' noise above the audio band differently,
// which would hide what the comparison is about.)
struct LossyCase {
    const char* name;
    const char* command;  // writes {out} from the 24-bit 48 kHz WAV {in}
    const char* extension;
    const char* description;
};

void PrintTo(const LossyCase& c, std::ostream* out) { *out << c.name; }

const LossyCase kLossyCases[] = {
    {"mp3-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a libmp3lame -b:a 320k {out}", "mp3",
     "48000 Hz, stereo, MP3"},
    {"mp3-sndfile", "sndfile-convert {in} {out}", "mp3", "48000 Hz, stereo, MP3"},
    {"vorbis-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a libvorbis -q:a 8 {out}", "ogg",
     "48000 Hz, stereo, Ogg Vorbis"},
    {"vorbis-sndfile", "sndfile-convert -vorbis {in} {out}", "ogg", "48000 Hz, stereo, Ogg Vorbis"},
    {"opus-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a libopus -b:a 256k {out}", "opus",
     "48000 Hz, stereo, Ogg Opus"},
    {"opus-sndfile", "sndfile-convert -opus {in} {out}", "opus", "48000 Hz, stereo, Ogg Opus"},
};

class LossyTest : public ::testing::TestWithParam<LossyCase> {
protected:
    zqtest::TempDir folder_;
};

TEST_P(LossyTest, DecodesAsFfmpegDoes) {
    const LossyCase& c = GetParam();
    const fs::path original = folder_.path() / "original.wav";
    Synthesize(original, 48000, 2, "-b 24", Music(48000, 48000));
    const fs::path file = folder_.path() / (std::string("in.") + c.extension);
    std::string command = c.command;
    command.replace(command.find("{in}"), 4, Quoted(original));
    command.replace(command.find("{out}"), 5, Quoted(file));
    RunCommand(command);
    const fs::path decoded = folder_.path() / "decoded.wav";
    RunCommand("ffmpeg -nostdin -v error -i " + Quoted(file) + " -c:a pcm_f32le " + Quoted(decoded));
    const fs::path bySox = folder_.path() / "sox.wav";
    RunCommand("sox " + Quoted(decoded) + " -b 16 " + Quoted(bySox));
    const std::vector<int16_t> reference = SoxSamples(bySox);

    CSoundFileSource source;
    ASSERT_TRUE(source.Open(file.string())) << source.LastDetail().Text();
    EXPECT_EQ(source.Format().Describe(), c.description);
    EXPECT_EQ(source.Format().frames, 3u * 48000);
    source.Close();
    const std::vector<int16_t> ours = Interleave(ConvertAll(file, 48000, CChannelMap::Identity(2)));
    EXPECT_EQ(ours.size(), reference.size());
    const double snr = FullScaleSnr(ours, reference);
    std::printf("%-16s SNR against ffmpeg's decoding %.1f dB\n", c.name, snr);
    EXPECT_GT(snr, 82.0);
}

INSTANTIATE_TEST_SUITE_P(Codecs, LossyTest, ::testing::ValuesIn(kLossyCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace

namespace {

// The frame count: sox's for the same file, met exactly by the source whatever the
// resampler gives at the end (ConvertAll reads exactly that many and checks that not one
// more can be read).
struct LengthCase {
    uint32_t rate;
    uint32_t targetRate;
    uint64_t frames;
};

void PrintTo(const LengthCase& c, std::ostream* out) {
    *out << c.frames << " frames at " << c.rate << " Hz to " << c.targetRate << " Hz";
}

class FrameCountTest : public ::testing::TestWithParam<LengthCase> {
protected:
    zqtest::TempDir folder_;
};

TEST_P(FrameCountTest, IsSoxsCountAndIsDeliveredExactly) {
    const LengthCase& c = GetParam();
    const fs::path file = folder_.path() / "in.wav";
    Synthesize(file, c.rate, 1, "-b 24", std::to_string(c.frames) + "s sine 440 gain -6");
    const fs::path bySox = folder_.path() / "sox.wav";
    RunCommand("sox " + Quoted(file) + " -b 16 -r " + std::to_string(c.targetRate) + " " + Quoted(bySox));

    const Converted converted = ConvertAll(file, c.targetRate, CChannelMap::Single(0));
    ASSERT_EQ(converted.channels.size(), 1u);
    EXPECT_EQ(converted.channels[0].size(), SoxSamples(bySox).size());
    EXPECT_EQ(converted.channels[0].size(), ConvertedFrameCount(c.frames, c.rate, c.targetRate));
}

INSTANTIATE_TEST_SUITE_P(Lengths, FrameCountTest,
                         ::testing::Values(LengthCase{48000, 44100, 1}, LengthCase{48000, 44100, 7},
                                           LengthCase{48000, 44100, 1001}, LengthCase{48000, 44100, 48011},
                                           LengthCase{44100, 48000, 4097}, LengthCase{96000, 44100, 100003},
                                           LengthCase{22050, 44100, 333}, LengthCase{8000, 48000, 8001},
                                           LengthCase{44100, 32000, 44101}));

// The result does not depend on how the frames are asked for; the dither's sequence is
// chosen by the seed, and the same seed gives the same samples.
TEST(ConversionReads, GiveTheSameSamplesWhateverTheirSize) {
    zqtest::TempDir folder;
    const fs::path file = folder.path() / "in.wav";
    Synthesize(file, 48000, 2, "-b 24", "10001s sine 440 sine 1000 gain -3");
    const Converted bySixteen = ConvertAll(file, 44100, CChannelMap::Identity(2), 16);
    for (const uint32_t size : {1u, 17u, 4096u, 4097u, 20000u}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(ConvertAll(file, 44100, CChannelMap::Identity(2), size).channels, bySixteen.channels);
    }
    EXPECT_NE(ConvertAll(file, 44100, CChannelMap::Identity(2), 16, 12345).channels, bySixteen.channels);
    EXPECT_EQ(ConvertAll(file, 44100, CChannelMap::Identity(2), 16, 12345).channels,
              ConvertAll(file, 44100, CChannelMap::Identity(2), 16, 12345).channels);
}

// A float file beyond full scale: the samples that do not fit are saturated, and those
// beyond full scale counted, exactly those; every other sample is within the dither of
// the signal.
TEST(Clipping, SaturatesAndCountsTheSamplesBeyondFullScale) {
    zqtest::TempDir folder;
    const fs::path file = folder.path() / "loud.wav";
    GenerateFloatWave(file, 44100, "1.5*sin(2*PI*1000*t)|0.25*sin(2*PI*440*t)", 1.0);
    const std::vector<float> floats = FfmpegFloatSamples(file);

    const Converted converted = ConvertAll(file, 44100, CChannelMap::Identity(2));
    const std::vector<int16_t> ours = Interleave(converted);
    ASSERT_EQ(ours.size(), floats.size());
    uint64_t expected = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double scaled = floats[i] * 32768.0;
        if (scaled > 32768.0) {
            ++expected;
            ASSERT_EQ(ours[i], 32767) << i;
        } else if (scaled >= 32767.5) {
            ASSERT_EQ(ours[i], 32767) << i;  // at full scale: less than a step away
        } else if (scaled < -32768.5) {
            ++expected;
            ASSERT_EQ(ours[i], -32768) << i;
        } else {
            ASSERT_LT(std::abs(ours[i] - scaled), 1.5) << i;
        }
    }
    EXPECT_GT(expected, 10000u);
    EXPECT_EQ(converted.clipped, expected);
}

// Resampled, the signal beyond full scale is saturated too: no sample wraps round to the
// other sign.
TEST(Clipping, NeverWrapsAfterResampling) {
    zqtest::TempDir folder;
    const fs::path file = folder.path() / "loud.wav";
    GenerateFloatWave(file, 48000, "1.5*sin(2*PI*1000*t)", 1.0);
    const Converted converted = ConvertAll(file, 44100, CChannelMap::Single(0));
    ASSERT_EQ(converted.channels.size(), 1u);
    const std::vector<int16_t>& ours = converted.channels[0];
    EXPECT_GT(converted.clipped, 10000u);
    EXPECT_EQ(*std::max_element(ours.begin(), ours.end()), 32767);
    EXPECT_EQ(*std::min_element(ours.begin(), ours.end()), -32768);
    // A 1 kHz sine moves by less than 8000 steps from one sample to the next; a wrap
    // would jump by 65535.
    for (size_t i = 1; i < ours.size(); ++i) {
        ASSERT_LT(std::abs(ours[i] - ours[i - 1]), 8000) << i;
    }
}

}  // namespace
