// zqcard export: cells and pairs into RIFF WAVE and AIFF files, named by the export rule.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestCards.h"
#include "WaveCheck.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using clitest::RunZqcard;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr uint32_t kFrames = clitest::kTakeBlocks * 16;

class ExportCommandTest : public ::testing::Test {
protected:
    void SetUp() override { clitest::BuildTestCard(card); }

    std::string Out(const std::string& name) const { return (dir.path() / name).string(); }

    zqtest::TempDir dir;
    std::string card = (dir.path() / "card").string();
};

struct FormatCase {
    const char* extension;
    const char* soxType;
};

TEST_F(ExportCommandTest, WritesOneFilePerCellOrPairInTheFormatOfTheExtension) {
    for (const FormatCase& format : {FormatCase{"wav", "wav"}, FormatCase{"aif", "aiff"}, FormatCase{"AIFF", "aiff"}}) {
        SCOPED_TRACE(format.extension);
        const std::string base = Out(std::string("take.") + format.extension);
        const clitest::CRunResult result =
            RunZqcard({"export", card, "1", "1/1", "3-4/2", "5/1", "-o", base, "--quiet"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const std::string ext = std::string(".") + format.extension;
        const std::vector<std::string> names = {Out("take_01_01" + ext), Out("take_0304_02" + ext),
                                                Out("take_05_01" + ext)};
        EXPECT_EQ(clitest::Lines(result.out), names);
        struct Expected {
            int channels;
            uint32_t frames;
        };
        // 5/1 ends after its two events and the gap between them, 100 blocks in.
        const Expected expected[] = {{1, kFrames}, {2, kFrames}, {1, (100 + clitest::kTakeBlocks + 400) * 16}};
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            const clitest::CWaveReport wave = clitest::InspectWave(names[i]);
            ASSERT_TRUE(wave.sound) << wave.report;
            EXPECT_EQ(wave.channels, expected[i].channels);
            EXPECT_EQ(wave.frames, expected[i].frames);
            EXPECT_EQ(wave.rate, 44100u);
            EXPECT_EQ(clitest::SoxFileType(names[i]), format.soxType);
        }
    }
}

TEST_F(ExportCommandTest, APairIsTheOddTrackLeftAndItsPartnerRight) {
    ASSERT_EQ(RunZqcard({"export", card, "1", "3-4/2", "3/2", "4/2", "-o", Out("t.wav")}).status, 0);
    const zqtest::WavContent pair = zqtest::ReadOurWav(Out("t_0304_02.wav"));
    const zqtest::WavContent left = zqtest::ReadOurWav(Out("t_03_02.wav"));
    const zqtest::WavContent right = zqtest::ReadOurWav(Out("t_04_02.wav"));
    ASSERT_EQ(pair.channels, 2);
    EXPECT_EQ(clitest::Channel(pair.samples, 2, 0), left.samples);
    EXPECT_EQ(clitest::Channel(pair.samples, 2, 1), right.samples);
    EXPECT_NE(left.samples, right.samples);
}

TEST_F(ExportCommandTest, AllExportsEveryRecordedCellOnItsOwn) {
    const clitest::CRunResult result = RunZqcard({"export", card, "1", "all", "-o", Out("all.wav")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(clitest::Lines(result.out),
                ElementsAre(Out("all_01_01.wav"), Out("all_03_02.wav"), Out("all_04_02.wav"), Out("all_05_01.wav")));
    for (const std::string& name : clitest::Lines(result.out)) {
        EXPECT_EQ(clitest::InspectWave(name).channels, 1) << name;
    }

    // Song 2 at 48 kHz starts its only cell 50 blocks in: silence first.
    ASSERT_EQ(RunZqcard({"export", card, "2", "all", "-o", Out("four.wav")}).status, 0);
    const zqtest::WavContent four = zqtest::ReadOurWav(Out("four_02_01.wav"));
    EXPECT_EQ(four.rate, 48000u);
    ASSERT_EQ(four.samples.size(), (50 + clitest::kTakeBlocks) * 16u);
    EXPECT_EQ(std::vector<int16_t>(four.samples.begin(), four.samples.begin() + 50 * 16),
              std::vector<int16_t>(50 * 16, 0));
}

TEST_F(ExportCommandTest, ACellGivenTwiceIsWrittenOnce) {
    const clitest::CRunResult result = RunZqcard({"export", card, "1", "1/1", "01/01", "1/1", "-o", Out("t.wav")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(clitest::Lines(result.out), std::vector<std::string>{Out("t_01_01.wav")});
}

TEST_F(ExportCommandTest, ExistingOutputsStopEverythingWithoutForce) {
    zqtest::WriteBytes(Out("t_03_02.wav"), {'o', 'l', 'd'});
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(dir.path());
    const clitest::CRunResult refused = RunZqcard({"export", card, "1", "1/1", "3/2", "-o", Out("t.wav")});
    EXPECT_EQ(refused.status, 64);
    EXPECT_THAT(refused.err, HasSubstr("zqcard: " + Out("t_03_02.wav") + " already exists."));
    EXPECT_THAT(refused.err, Not(HasSubstr("t_01_01.wav")));
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(zqtest::SnapshotTree(dir.path()), before);  // the first file was not written either

    const clitest::CRunResult forced = RunZqcard({"export", card, "1", "1/1", "3/2", "-o", Out("t.wav"), "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(clitest::InspectWave(Out("t_03_02.wav")).frames, kFrames);
    EXPECT_EQ(clitest::InspectWave(Out("t_01_01.wav")).frames, kFrames);
}

TEST_F(ExportCommandTest, AnEmptyCellGivesAValidEmptyFile) {
    const clitest::CRunResult empty = RunZqcard({"export", card, "1", "8/8", "-o", Out("e.wav")});
    ASSERT_EQ(empty.status, 0) << empty.err;
    const clitest::CWaveReport wave = clitest::InspectWave(Out("e_08_08.wav"));
    EXPECT_TRUE(wave.sound) << wave.report;
    EXPECT_EQ(wave.frames, 0u);
    EXPECT_TRUE(zqtest::ReadOurWav(Out("e_08_08.wav")).samples.empty());
}

}  // namespace
