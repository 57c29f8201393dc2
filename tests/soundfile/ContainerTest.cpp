// 16-bit (and narrower) files in every container that libsndfile reads, written by sox,
// ffmpeg and libsndfile's own converter: at the target rate their samples come out
// exactly as decoded, bit for bit, and their format is described as the file has it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SoundTestFiles.h"
#include "support/TempDir.h"
#include "wavefile/ExternalTool.h"

namespace {

using namespace soundtest;
using wavetest::Quoted;
using ZQLib::ZQ::CChannelMap;
using ZQLib::ZQ::CSoundFileSource;

constexpr uint32_t kRate = 44100;
// Neither a whole number of reads nor of chunks. The frames fill a whole number of
// 8-byte units: ffmpeg gives a W64 data chunk the size of its padding to the next unit
// as well, and libsndfile then reads the padding as one more frame of silence.
constexpr const char* kFrames = "44108s";

struct ContainerCase {
    const char* name;  // the writer, after the kind of file
    // The command that writes {out} from the plain 16-bit stereo WAV {in}.
    const char* command;
    const char* extension;
    const char* description;
    // The tool that reads the reference samples of a narrow encoding.
    enum { Sox, Ffmpeg } reference = Sox;
};

void PrintTo(const ContainerCase& c, std::ostream* out) { *out << c.name; }

std::string Expand(std::string text, const fs::path& in, const fs::path& out) {
    for (const auto& [key, value] : {std::pair<std::string, fs::path>{"{in}", in}, {"{out}", out}}) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
            text.replace(at, key.size(), Quoted(value));
        }
    }
    return text;
}

class ContainerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new zqtest::TempDir;
        Synthesize(Base(), kRate, 2, "-b 16", std::string(kFrames) + " whitenoise gain -1");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path Base() { return folder_->path() / "base.wav"; }
    static fs::path Made(const ContainerCase& c) { return folder_->path() / (std::string(c.name) + "." + c.extension); }

    static zqtest::TempDir* folder_;
};
zqtest::TempDir* ContainerTest::folder_ = nullptr;

const ContainerCase kSixteenBitCases[] = {
    {"wav-sox", "sox {in} {out}", "wav", "44100 Hz, 16-bit, stereo, WAV"},
    {"wav-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} {out}", "wav", "44100 Hz, 16-bit, stereo, WAV"},
    {"wavex-sndfile", "sndfile-convert {in} {out}", "wavex", "44100 Hz, 16-bit, stereo, WAV"},
    {"rf64-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -rf64 always {out}", "wav", "44100 Hz, 16-bit, stereo, RF64"},
    {"rf64-sndfile", "sndfile-convert {in} {out}", "rf64", "44100 Hz, 16-bit, stereo, RF64"},
    {"w64-sox", "sox {in} {out}", "w64", "44100 Hz, 16-bit, stereo, W64"},
    {"w64-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} {out}", "w64", "44100 Hz, 16-bit, stereo, W64"},
    {"w64-sndfile", "sndfile-convert {in} {out}", "w64", "44100 Hz, 16-bit, stereo, W64"},
    {"aiff-sox", "sox {in} {out}", "aiff", "44100 Hz, 16-bit, stereo, AIFF"},
    {"aiff-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} {out}", "aiff", "44100 Hz, 16-bit, stereo, AIFF"},
    {"aiff-sndfile", "sndfile-convert {in} {out}", "aif", "44100 Hz, 16-bit, stereo, AIFF"},
    {"aifc-none-sox", "sox {in} -t aifc {out}", "aifc", "44100 Hz, 16-bit, stereo, AIFF-C"},
    {"aifc-sowt-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_s16le -f aiff {out}", "aif",
     "44100 Hz, 16-bit, stereo, AIFF-C"},
    {"aifc-sowt-sndfile", "sndfile-convert -endian=little {in} {out}", "aif", "44100 Hz, 16-bit, stereo, AIFF-C"},
    {"caf-sox", "sox {in} {out}", "caf", "44100 Hz, 16-bit, stereo, CAF"},
    {"caf-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} {out}", "caf", "44100 Hz, 16-bit, stereo, CAF"},
    {"caf-sndfile", "sndfile-convert {in} {out}", "caf", "44100 Hz, 16-bit, stereo, CAF"},
    {"flac-sox", "sox {in} {out}", "flac", "44100 Hz, 16-bit, stereo, FLAC"},
    {"flac-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} {out}", "flac", "44100 Hz, 16-bit, stereo, FLAC"},
    {"flac-sndfile", "sndfile-convert {in} {out}", "flac", "44100 Hz, 16-bit, stereo, FLAC"},
    // Written to a pipe, the FLAC file does not say how long it is.
    {"flac-streamed", "ffmpeg -nostdin -v error -i {in} -f flac - | cat > {out}", "flac",
     "44100 Hz, 16-bit, stereo, FLAC"},
    {"alac-sndfile", "sndfile-convert -alac16 {in} {out}", "caf", "44100 Hz, 16-bit ALAC, stereo, CAF"},
};

class SixteenBitContainerTest : public ContainerTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(SixteenBitContainerTest, CopiesTheSamplesOfThePlainWaveExactly) {
    const ContainerCase& c = GetParam();
    const fs::path made = Made(c);
    RunCommand(Expand(c.command, Base(), made));
    CSoundFileSource source;
    ASSERT_TRUE(source.Open(made.string())) << source.LastDetail().Text();
    EXPECT_EQ(source.Format().Describe(), c.description);
    EXPECT_EQ(source.Format().frames, 44108u);
    source.Close();

    const Converted converted = ConvertAll(made, kRate, CChannelMap::Identity(2));
    EXPECT_TRUE(converted.exact);
    EXPECT_FALSE(converted.resampled);
    EXPECT_EQ(converted.clipped, 0u);
    EXPECT_EQ(Interleave(converted), SoxSamples(Base()));
}

INSTANTIATE_TEST_SUITE_P(Containers, SixteenBitContainerTest, ::testing::ValuesIn(kSixteenBitCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A file that does not say how long it is (FLAC written to a pipe) is counted only when
// asked, and the count follows the file's bytes and may be stopped: a dialog that shows
// the file's format need not read the whole file first.
TEST_F(ContainerTest, AFileOfUnknownLengthIsCountedOnlyWhenAskedAndTheCountMayStop) {
    const fs::path made = folder_->path() / "streamed.flac";
    RunCommand("ffmpeg -nostdin -v error -i " + Quoted(Base()) + " -f flac - | cat > " + Quoted(made));
    const uint64_t size = fs::file_size(made);
    using ZQLib::ZQ::CSoundFileStream;
    CSoundFileSource source;
    ASSERT_TRUE(source.Open(made.string(), CSoundFileStream::ECount::Later)) << source.LastDetail().Text();
    EXPECT_EQ(source.Format().Describe(), "44100 Hz, 16-bit, stereo, FLAC");
    EXPECT_FALSE(source.Format().FramesKnown());
    {
        CSoundFileSource unstarted;
        ASSERT_TRUE(unstarted.Open(made.string(), CSoundFileStream::ECount::Later));
        EXPECT_FALSE(unstarted.Start(kRate, CChannelMap::Identity(2)));
        EXPECT_EQ(unstarted.LastDetail().reason, "the file's length is not known: its frames have not been counted");
    }

    int calls = 0;
    EXPECT_EQ(source.CountFrames([&](uint64_t, uint64_t) { return ++calls < 2; }),
              CSoundFileStream::ECountOutcome::Stopped);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(source.Format().FramesKnown());

    std::vector<uint64_t> read;
    EXPECT_EQ(source.CountFrames([&](uint64_t bytes, uint64_t of) {
        EXPECT_EQ(of, size);
        read.push_back(bytes);
        return true;
    }),
              CSoundFileStream::ECountOutcome::Counted);
    EXPECT_EQ(source.Format().frames, 44108u);
    ASSERT_GT(read.size(), 5u) << "a count of many stretches";
    EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    EXPECT_GT(read.front(), 0u);
    EXPECT_LE(read.back(), size);

    // Counted, the file reads from its start.
    ASSERT_TRUE(source.Start(kRate, CChannelMap::Identity(2))) << source.LastDetail().Text();
    std::vector<int16_t> left(44108);
    std::vector<int16_t> right(44108);
    int16_t* channels[] = {left.data(), right.data()};
    ASSERT_TRUE(source.Read(channels, 44108)) << source.LastDetail().Text();
    std::vector<int16_t> interleaved;
    for (size_t i = 0; i < left.size(); ++i) {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    EXPECT_EQ(interleaved, SoxSamples(Base()));
}

// Narrower encodings decode to the same 16-bit values in libsndfile as in sox (or in
// ffmpeg, where sox does not read the file), and are copied as decoded.
const ContainerCase kNarrowCases[] = {
    {"ulaw-wav-sox", "sox {in} -e u-law {out}", "wav", "44100 Hz, \xC2\xB5-law, stereo, WAV"},
    {"ulaw-wav-sndfile", "sndfile-convert -ulaw {in} {out}", "wav", "44100 Hz, \xC2\xB5-law, stereo, WAV"},
    {"alaw-wav-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_alaw {out}", "wav",
     "44100 Hz, A-law, stereo, WAV"},
    {"ulaw-aifc-ffmpeg", "ffmpeg -nostdin -v error -y -i {in} -c:a pcm_mulaw -f aiff {out}", "aif",
     "44100 Hz, \xC2\xB5-law, stereo, AIFF-C", ContainerCase::Ffmpeg},
    {"alaw-aifc-sndfile", "sndfile-convert -alaw {in} {out}", "aif", "44100 Hz, A-law, stereo, AIFF-C",
     ContainerCase::Ffmpeg},
    {"ulaw-caf-sndfile", "sndfile-convert -ulaw {in} {out}", "caf", "44100 Hz, \xC2\xB5-law, stereo, CAF"},
    {"u8-wav-sox", "sox -D {in} -b 8 {out}", "wav", "44100 Hz, 8-bit, stereo, WAV"},
    {"s8-aiff-sox", "sox -D {in} -b 8 {out}", "aiff", "44100 Hz, 8-bit, stereo, AIFF"},
    {"ima-adpcm-wav-sndfile", "sndfile-convert -ima-adpcm {in} {out}", "wav", "44100 Hz, IMA ADPCM, stereo, WAV"},
};

class NarrowEncodingTest : public ContainerTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(NarrowEncodingTest, CopiesTheDecodedSamplesExactly) {
    const ContainerCase& c = GetParam();
    const fs::path made = Made(c);
    RunCommand(Expand(c.command, Base(), made));
    CSoundFileSource source;
    ASSERT_TRUE(source.Open(made.string())) << source.LastDetail().Text();
    EXPECT_EQ(source.Format().Describe(), c.description);
    source.Close();

    const Converted converted = ConvertAll(made, kRate, CChannelMap::Identity(2));
    EXPECT_TRUE(converted.exact);
    const std::vector<int16_t> ours = Interleave(converted);
    const std::vector<int16_t> reference = c.reference == ContainerCase::Sox ? SoxSamples(made) : FfmpegSamples(made);
    ASSERT_EQ(ours.size(), reference.size());
    EXPECT_EQ(ours, reference);
}

INSTANTIATE_TEST_SUITE_P(Encodings, NarrowEncodingTest, ::testing::ValuesIn(kNarrowCases), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

}  // namespace
