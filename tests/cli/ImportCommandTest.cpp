// zqcard import, and the export of what was imported.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "../wavefile/ExternalTool.h"
#include "ChildProcess.h"
#include "TestCards.h"
#include "WaveCheck.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using clitest::RunZqcard;

namespace {

// 5600 blocks * 16 = 89600 frames per channel.
constexpr uint32_t kImportBlocks = 5600;  // about two seconds at 44.1 kHz
// The reader fades every event in and out; compare the audio away from the edges.
constexpr size_t kEdge = 64 * 16;

// Builds L, R, L, R frames; `right` must be at least as long as `left`, since only `left` bounds
// the loop.
std::vector<int16_t> Interleave(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
    std::vector<int16_t> both;
    for (size_t i = 0; i < left.size(); ++i) {
        both.push_back(left[i]);
        both.push_back(right[i]);
    }
    return both;
}

class ImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override { clitest::BuildTestCard(card); }

    std::string Path(const std::string& name) const { return (dir.path() / name).string(); }

    // Runs `show` on every call, so the result reflects the card as it is now; cells are listed
    // track by track with 8 virtual tracks each, so 2/3 is index (2-1)*8 + 3-1 = 10.
    nlohmann::json Cell(const std::string& song, int track, int vtrack) {
        const clitest::CRunResult show = RunZqcard({"show", card, song, "--json"});
        EXPECT_EQ(show.status, 0) << show.err;
        return nlohmann::json::parse(show.out)["cells"][size_t((track - 1) * 8 + vtrack - 1)];
    }

    zqtest::TempDir dir;
    std::string card = (dir.path() / "card").string();
    // Different second arguments to Tones give the two channels different audio, so a swap would
    // show up in the channel checks.
    std::vector<int16_t> left = zqtest::Tones(kImportBlocks, 1);
    std::vector<int16_t> right = zqtest::Tones(kImportBlocks, 3);
};

TEST_F(ImportCommandTest, AMonoFileComesBackOutOfItsCell) {
    zqtest::WriteWav(Path("in.wav"), 1, 44100, left);
    // A successful import prints nothing on stdout or stderr.
    const clitest::CRunResult imported = RunZqcard({"import", card, "1", Path("in.wav"), "2/3"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "");
    EXPECT_EQ(imported.err, "");

    const nlohmann::json cell = Cell("1", 2, 3);
    EXPECT_EQ(cell["recorded"], true);
    EXPECT_EQ(cell["events"], 1);
    EXPECT_EQ(cell["start"], 0);
    // The imported cell holds one event that runs from block 0 to the file's length in blocks.
    EXPECT_EQ(cell["end"], kImportBlocks);

    ASSERT_EQ(RunZqcard({"export", card, "1", "2/3", "-o", Path("out.wav")}).status, 0);
    const zqtest::WavContent out = zqtest::ReadOurWav(Path("out_02_03.wav"));
    ASSERT_EQ(out.samples.size(), left.size());
    // The take is lossy, so the test asks for at least 30 dB of signal-to-noise over the interior,
    // skipping kEdge samples at each end.
    EXPECT_GT(clitest::SignalToNoise(left, out.samples, kEdge, left.size() - kEdge), 30.0);
}

TEST_F(ImportCommandTest, AStereoFileFillsAPairLeftToTheOddTrack) {
    zqtest::WriteWav(Path("in.wav"), 2, 44100, Interleave(left, right));
    // A stereo file into pair 7-8/1 puts left in track 7 and right in track 8, and both cells end
    // at the same block.
    ASSERT_EQ(RunZqcard({"import", card, "1", Path("in.wav"), "7-8/1"}).status, 0);
    EXPECT_EQ(Cell("1", 7, 1)["end"], kImportBlocks);
    EXPECT_EQ(Cell("1", 8, 1)["end"], kImportBlocks);

    ASSERT_EQ(RunZqcard({"export", card, "1", "7-8/1", "-o", Path("out.wav")}).status, 0);
    const zqtest::WavContent out = zqtest::ReadOurWav(Path("out_0708_01.wav"));
    ASSERT_EQ(out.channels, 2);
    const std::vector<int16_t> outLeft = clitest::Channel(out.samples, 2, 0);
    const std::vector<int16_t> outRight = clitest::Channel(out.samples, 2, 1);
    EXPECT_GT(clitest::SignalToNoise(left, outLeft, kEdge, left.size() - kEdge), 30.0);
    EXPECT_GT(clitest::SignalToNoise(right, outRight, kEdge, right.size() - kEdge), 30.0);
}

// Importing into 5/1 replaces its two events and the gap with one event, and leaves the other
// cells alone.
TEST_F(ImportCommandTest, ANewTakeReplacesWhatTheCellHeld) {
    zqtest::WriteWav(Path("in.wav"), 1, 44100, left);
    ASSERT_EQ(RunZqcard({"import", card, "1", Path("in.wav"), "5/1"}).status, 0);
    const nlohmann::json cell = Cell("1", 5, 1);
    EXPECT_EQ(cell["events"], 1);  // the two events with their gap are gone
    EXPECT_EQ(cell["start"], 0);
    EXPECT_EQ(cell["end"], kImportBlocks);
    // The other cells keep their takes.
    EXPECT_EQ(Cell("1", 1, 1)["end"], clitest::kTakeBlocks);
}

TEST_F(ImportCommandTest, AnAiffFileAtFortyEightKilohertzGoesIntoTheFourTrackSong) {
    if (!wavetest::IsToolInstalled("sox"))
        GTEST_SKIP() << "needs sox";
    // Song 2 runs at 48 kHz, so this file needs no rate conversion, and the export must keep every
    // frame.
    zqtest::WriteWav(Path("in.wav"), 1, 48000, left);
    ASSERT_TRUE(wavetest::RunTool("sox " + wavetest::Quoted(Path("in.wav")) + " " + wavetest::Quoted(Path("in.aif"))));
    const clitest::CRunResult imported = RunZqcard({"import", card, "2", Path("in.aif"), "4/8"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_EQ(RunZqcard({"export", card, "2", "4/8", "-o", Path("out.aiff")}).status, 0);
    const clitest::CWaveReport wave = clitest::InspectWave(Path("out_04_08.aiff"));
    EXPECT_TRUE(wave.sound) << wave.report;
    EXPECT_EQ(wave.rate, 48000u);
    EXPECT_EQ(wave.frames, left.size());
}

// The README's example: a 24-bit 48 kHz mix into a pair of a 44.1 kHz song, converted
// in one step, at either encoder quality; the result sounds like sox's conversion.
TEST_F(ImportCommandTest, ATwentyFourBitFileAtFortyEightKilohertzIsConvertedForTheSong) {
    if (!wavetest::IsToolInstalled("sox"))
        GTEST_SKIP() << "needs sox";
    const std::string mix = Path("mix-48k-24bit.wav");
    // `-R` makes sox's output repeatable; the two sweeps give a 2.5-second, 24-bit, 48 kHz stereo
    // reference mix.
    ASSERT_TRUE(wavetest::RunTool("sox -R -n -r 48000 -c 2 -b 24 " + wavetest::Quoted(mix) +
                                  " synth 2.5 sine 200-2000 sine 3000-300 gain -6"));
    // sox's own 16-bit 44.1 kHz version of the mix, written as raw little-endian samples, is the
    // reference for the comparison.
    ASSERT_TRUE(wavetest::RunTool("sox -D " + wavetest::Quoted(mix) + " -t raw -e signed -b 16 -L " +
                                  wavetest::Quoted(Path("sox.raw")) + " rate -v 44100 dither"));
    zqtest::WavContent bySox;
    const std::vector<uint8_t> raw = zqtest::ReadBytes(Path("sox.raw"));
    // Joins byte pairs into little-endian int16 samples; a trailing odd byte is dropped.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        bySox.samples.push_back(static_cast<int16_t>(raw[i] | (raw[i + 1] << 8)));
    }
    for (const char* quality : {"standard", "best"}) {
        SCOPED_TRACE(quality);
        // Each quality pass imports into the same pair, replacing the previous take.
        const clitest::CRunResult imported = RunZqcard({"import", card, "1", mix, "1-2/2", "--quality", quality});
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, "");
        EXPECT_EQ(imported.err, "");
        // The end is the frame count rounded up to whole blocks; with 110250 frames, (110250 + 15)
        // / 16 = 6891.
        EXPECT_EQ(Cell("1", 1, 2)["end"], (bySox.samples.size() / 2 + 15) / 16);
        // --force is needed because the second pass writes over the first pass's output.
        ASSERT_EQ(RunZqcard({"export", card, "1", "1-2/2", "-o", Path("out.wav"), "--force"}).status, 0);
        const zqtest::WavContent out = zqtest::ReadOurWav(Path("out_0102_02.wav"));
        // The export ends with the take's last whole block.
        ASSERT_EQ(out.samples.size(), (bySox.samples.size() / 2 + 15) / 16 * 16 * 2);
        // The samples are interleaved stereo, so 2 * kEdge skips the same stretch as kEdge does
        // for mono; the bar is 25 dB because the reference comes from sox's resampler, not ours.
        EXPECT_GT(clitest::SignalToNoise(bySox.samples, out.samples, 2 * kEdge, bySox.samples.size() - 2 * kEdge),
                  25.0);
    }
}

TEST_F(ImportCommandTest, OneChannelOfAStereoFileAsChosenAndClippingSaid) {
    if (!wavetest::IsToolInstalled("ffmpeg"))
        GTEST_SKIP() << "needs ffmpeg";
    zqtest::WriteWav(Path("in.wav"), 2, 44100, Interleave(left, right));
    // `--channels right` imports only the right channel into a single cell.
    ASSERT_EQ(RunZqcard({"import", card, "1", Path("in.wav"), "6/2", "--channels", "right"}).status, 0);
    ASSERT_EQ(RunZqcard({"export", card, "1", "6/2", "-o", Path("right.wav")}).status, 0);
    zqtest::WriteWav(Path("alone.wav"), 1, 44100, right);
    ASSERT_EQ(RunZqcard({"import", card, "1", Path("alone.wav"), "6/2"}).status, 0);
    ASSERT_EQ(RunZqcard({"export", card, "1", "6/2", "-o", Path("alone.wav"), "--force"}).status, 0);
    // Importing one channel must give exactly the same take as importing that channel alone as a
    // mono file.
    EXPECT_EQ(zqtest::ReadOurWav(Path("right_06_02.wav")).samples, zqtest::ReadOurWav(Path("alone_06_02.wav")).samples);

    // A float WAV at amplitude 1.5 goes past full scale once converted to 16 bits.
    ASSERT_TRUE(
        wavetest::RunTool("ffmpeg -nostdin -v error -f lavfi -i 'aevalsrc=1.5*sin(2*PI*440*t):s=44100:d=1.5' "
                          "-c:a pcm_f32le " +
                          wavetest::Quoted(Path("loud.wav"))));
    // Clipping does not fail the import: it exits 0 and prints one warning line that counts the
    // clipped samples.
    const clitest::CRunResult loud = RunZqcard({"import", card, "1", Path("loud.wav"), "6/3"});
    EXPECT_EQ(loud.status, 0) << loud.err;
    EXPECT_THAT(loud.err,
                ::testing::MatchesRegex(
                    "zqcard: warning: [0-9]+ samples clipped: the file exceeds full scale after conversion\n"));
}

}  // namespace
