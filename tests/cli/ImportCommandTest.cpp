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
#include "support/TempDir.h"

namespace fs = std::filesystem;
using clitest::RunZqcard;

namespace {

constexpr uint32_t kImportBlocks = 5600;  // about two seconds at 44.1 kHz
// The reader fades every event in and out; compare the audio away from the edges.
constexpr size_t kEdge = 64 * 16;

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

    nlohmann::json Cell(const std::string& song, int track, int vtrack) {
        const clitest::CRunResult show = RunZqcard({"show", card, song, "--json"});
        EXPECT_EQ(show.status, 0) << show.err;
        return nlohmann::json::parse(show.out)["cells"][size_t((track - 1) * 8 + vtrack - 1)];
    }

    zqtest::TempDir dir;
    std::string card = (dir.path() / "card").string();
    std::vector<int16_t> left = zqtest::Tones(kImportBlocks, 1);
    std::vector<int16_t> right = zqtest::Tones(kImportBlocks, 3);
};

TEST_F(ImportCommandTest, AMonoFileComesBackOutOfItsCell) {
    zqtest::WriteWav(Path("in.wav"), 1, 44100, left);
    const clitest::CRunResult imported = RunZqcard({"import", card, "1", Path("in.wav"), "2/3"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "");
    EXPECT_EQ(imported.err, "");

    const nlohmann::json cell = Cell("1", 2, 3);
    EXPECT_EQ(cell["recorded"], true);
    EXPECT_EQ(cell["events"], 1);
    EXPECT_EQ(cell["start"], 0);
    EXPECT_EQ(cell["end"], kImportBlocks);

    ASSERT_EQ(RunZqcard({"export", card, "1", "2/3", "-o", Path("out.wav")}).status, 0);
    const zqtest::WavContent out = zqtest::ReadOurWav(Path("out_02_03.wav"));
    ASSERT_EQ(out.samples.size(), left.size());
    EXPECT_GT(clitest::SignalToNoise(left, out.samples, kEdge, left.size() - kEdge), 30.0);
}

TEST_F(ImportCommandTest, AStereoFileFillsAPairLeftToTheOddTrack) {
    zqtest::WriteWav(Path("in.wav"), 2, 44100, Interleave(left, right));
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

}  // namespace
