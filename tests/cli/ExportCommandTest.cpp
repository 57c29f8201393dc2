// zqcard export: cells and pairs into RIFF WAVE and AIFF files, named by the export rule.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestCards.h"
#include "WaveCheck.h"
#include "cardfs/CardBuilder.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using clitest::RunZqcard;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Frames in one whole test take, at 16 frames per block; the single cells and the pair of song 1
// are expected to come out at this length.
constexpr uint32_t kFrames = clitest::kTakeBlocks * 16;

// Each test gets its own temporary folder with a freshly built test card inside it, so the tests
// share no files.
class ExportCommandTest : public ::testing::Test {
protected:
    // The card is rebuilt before every test, so a test may damage it, as the tests that truncate
    // the take data or link to it do.
    void SetUp() override { clitest::BuildTestCard(card); }

    // Turns a bare output name into a path inside the test's temporary folder; `-o` arguments and
    // the expected stdout lines are both built with it so that they compare exactly.
    std::string Out(const std::string& name) const { return (dir.path() / name).string(); }

    zqtest::TempDir dir;
    // This relies on `dir` being declared first: members are initialised in declaration order, so
    // moving `card` above `dir` would read the path of an unconstructed folder.
    std::string card = (dir.path() / "card").string();
};

// One output format: the extension given to `-o`, and the file type that sox must report for the
// written file.
struct FormatCase {
    const char* extension;
    const char* soxType;
};

TEST_F(ExportCommandTest, WritesOneFilePerCellOrPairInTheFormatOfTheExtension) {
    // The uppercase "AIFF" case shows that the extension is matched without regard to case, while
    // the written names keep it exactly as given.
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
        // stdout lists one written path per line, in the order the cells were given.
        EXPECT_EQ(clitest::Lines(result.out), names);
        struct Expected {
            int channels;
            uint32_t frames;
        };
        // 5/1 ends after its two events and the gap between them, 100 blocks in.
        const Expected expected[] = {{1, kFrames}, {2, kFrames}, {1, (100 + clitest::kTakeBlocks + 400) * 16}};
        // A mono cell gives one channel and the pair gives two; every file of song 1 is at 44.1
        // kHz.
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            const clitest::CWaveReport wave = clitest::InspectWave(names[i]);
            ASSERT_TRUE(wave.sound) << wave.report;
            EXPECT_EQ(wave.channels, expected[i].channels);
            EXPECT_EQ(wave.frames, expected[i].frames);
            EXPECT_EQ(wave.rate, 44100u);
            // The file type comes from sox rather than from our own reader, so the container
            // really is the one the extension names.
            EXPECT_EQ(clitest::SoxFileType(names[i]), format.soxType);
        }
    }
}

TEST_F(ExportCommandTest, APairIsTheOddTrackLeftAndItsPartnerRight) {
    // The pair and both of its tracks come from one run on the same card, so the three files can
    // be compared sample by sample.
    ASSERT_EQ(RunZqcard({"export", card, "1", "3-4/2", "3/2", "4/2", "-o", Out("t.wav")}).status, 0);
    const zqtest::WavContent pair = zqtest::ReadOurWav(Out("t_0304_02.wav"));
    const zqtest::WavContent left = zqtest::ReadOurWav(Out("t_03_02.wav"));
    const zqtest::WavContent right = zqtest::ReadOurWav(Out("t_04_02.wav"));
    ASSERT_EQ(pair.channels, 2);
    EXPECT_EQ(clitest::Channel(pair.samples, 2, 0), left.samples);
    EXPECT_EQ(clitest::Channel(pair.samples, 2, 1), right.samples);
    // Without this check, two tracks holding the same audio would pass the channel comparisons
    // even if left and right were swapped.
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
    // The export begins at block 0 rather than at the cell's start: (50 + kTakeBlocks) blocks of
    // 16 frames, mono, so samples equal frames, and the first 50 * 16 = 800 samples must be zero.
    ASSERT_EQ(four.samples.size(), (50 + clitest::kTakeBlocks) * 16u);
    EXPECT_EQ(std::vector<int16_t>(four.samples.begin(), four.samples.begin() + 50 * 16),
              std::vector<int16_t>(50 * 16, 0));
}

TEST_F(ExportCommandTest, ACellGivenTwiceIsWrittenOnce) {
    // "01/01" is read as the same cell as "1/1", so all three arguments fold into a single output.
    const clitest::CRunResult result = RunZqcard({"export", card, "1", "1/1", "01/01", "1/1", "-o", Out("t.wav")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(clitest::Lines(result.out), std::vector<std::string>{Out("t_01_01.wav")});
}

TEST_F(ExportCommandTest, ExistingOutputsStopEverythingWithoutForce) {
    // Only the second target exists; the test shows that every output name is checked before any
    // file is written.
    zqtest::WriteBytes(Out("t_03_02.wav"), {'o', 'l', 'd'});
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(dir.path());
    const clitest::CRunResult refused = RunZqcard({"export", card, "1", "1/1", "3/2", "-o", Out("t.wav")});
    // Status 64 is the refusal; the message names only the file that exists, not the one that was
    // free.
    EXPECT_EQ(refused.status, 64);
    EXPECT_THAT(refused.err, HasSubstr("zqcard: " + Out("t_03_02.wav") + " already exists."));
    EXPECT_THAT(refused.err, Not(HasSubstr("t_01_01.wav")));
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(zqtest::SnapshotTree(dir.path()), before);  // the first file was not written either

    // With --force the existing file is replaced and both outputs are written at full length.
    const clitest::CRunResult forced = RunZqcard({"export", card, "1", "1/1", "3/2", "-o", Out("t.wav"), "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(clitest::InspectWave(Out("t_03_02.wav")).frames, kFrames);
    EXPECT_EQ(clitest::InspectWave(Out("t_01_01.wav")).frames, kFrames);
}

TEST_F(ExportCommandTest, AnEmptyCellGivesAValidEmptyFileAndANote) {
    // Cell 8/8 holds no audio: the run still succeeds, prints the file on stdout, and adds a note
    // on stderr.
    const clitest::CRunResult empty = RunZqcard({"export", card, "1", "8/8", "-o", Out("e.wav")});
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.err, "zqcard: cell 8/8 has no audio; wrote 0 frames\n");
    EXPECT_EQ(empty.out, Out("e_08_08.wav") + "\n");
    const clitest::CWaveReport wave = clitest::InspectWave(Out("e_08_08.wav"));
    // The zero-frame file must still be a valid sound file, not an empty or truncated one.
    EXPECT_TRUE(wave.sound) << wave.report;
    EXPECT_EQ(wave.frames, 0u);
    EXPECT_TRUE(zqtest::ReadOurWav(Out("e_08_08.wav")).samples.empty());
}

}  // namespace

namespace {

namespace CB = ZQLib::ZQ::CardBuilder;

// The song 1 take data file inside the card's folder layout, used to truncate it or to point a
// link at it.
fs::path TakeData(const std::string& card) {
    return fs::path(card) / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0";
}

// One cell that cannot be read does not keep the others from being written: each
// failure is named, and the first one gives the exit status.
TEST_F(ExportCommandTest, ACellThatFailsDoesNotStopTheOthers) {
    CB::Song song;
    song.number = 1;
    // AppendTake returns where the 3000-block take starts in the take data; events for tracks 1
    // and 3 (first argument 0 and 2) point at it.
    const uint32_t take = CB::AppendTake(song.takeData, zqtest::EncodeTake(zqtest::Tones(3000), 8).blocks, 8);
    // The events for tracks 2 and 4 point at 100 and 200 instead, which the take data does not
    // reach, so reading those cells fails with "ends before the cell's take data".
    song.events = {CB::MakeEvent(0, 0, 0, 3000, take), CB::MakeEvent(1, 0, 0, 3000, 100),
                   CB::MakeEvent(2, 0, 0, 3000, take), CB::MakeEvent(3, 0, 0, 3000, 200)};
    CB::Card description;
    description.songs = {song};
    const std::string broken = (dir.path() / "broken").string();
    ASSERT_TRUE(CB::Build(broken, description));

    // The same failures must come out whether the cells are named one by one or through "all".
    for (const std::vector<std::string>& cells :
         {std::vector<std::string>{"all"}, std::vector<std::string>{"1/1", "2/1", "3/1", "4/1"}}) {
        SCOPED_TRACE(cells.front());
        // The output folder is emptied for each pass, so the listing below shows only what this
        // run left behind.
        fs::remove_all(dir.path() / "out");
        fs::create_directories(dir.path() / "out");
        std::vector<std::string> arguments = {"export", broken, "1"};
        arguments.insert(arguments.end(), cells.begin(), cells.end());
        arguments.insert(arguments.end(), {"-o", Out("out/t.wav")});
        const clitest::CRunResult result = RunZqcard(arguments);
        // Status 8 comes from the read failure; each failed cell is reported, then one summary
        // line names every cell that was not exported.
        EXPECT_EQ(result.status, 8);
        EXPECT_EQ(clitest::Lines(result.out),
                  (std::vector<std::string>{Out("out/t_01_01.wav"), Out("out/t_03_01.wav")}));
        EXPECT_EQ(result.err,
                  "zqcard: Failed to read track.: cell 2/1: TAKE_DAT.ZQ0 ends before the cell's take data\n"
                  "zqcard: Failed to read track.: cell 4/1: TAKE_DAT.ZQ0 ends before the cell's take data\n"
                  "zqcard: not exported: 2/1, 4/1\n");
        // Failed cells leave no file, partial or temporary, in the output folder.
        EXPECT_EQ(zqtest::ListFolder(dir.path() / "out"), (std::vector<std::string>{"t_01_01.wav", "t_03_01.wav"}));
        // The surviving cell 3/1 is complete: 3000 blocks * 16 = 48000 frames.
        EXPECT_EQ(clitest::InspectWave(Out("out/t_03_01.wav")).frames, 3000u * 16);
    }
}

// A --force export that fails part-way keeps the good file it was to replace.
TEST_F(ExportCommandTest, AFailedForcedExportKeepsTheFormerFile) {
    // Cell 4/2's take begins in cluster 8 and needs four clusters; two are left.
    fs::resize_file(TakeData(card), 10 * 16384);
    // This file must survive, because the new one replaces it only once it has been written in
    // full.
    zqtest::WriteBytes(Out("t_04_02.wav"), {'g', 'o', 'o', 'd'});
    const clitest::CRunResult result = RunZqcard({"export", card, "1", "4/2", "-o", Out("t.wav"), "--force"});
    EXPECT_EQ(result.status, 8) << result.err;
    EXPECT_EQ(result.err, "zqcard: Failed to read track.: cell 4/2: TAKE_DAT.ZQ0 ends before the cell's take data\n");
    EXPECT_EQ(zqtest::ReadBytes(Out("t_04_02.wav")), (std::vector<uint8_t>{'g', 'o', 'o', 'd'}));
    // No leftover temporary file sits beside the kept one.
    EXPECT_EQ(zqtest::ListFolder(dir.path()), (std::vector<std::string>{"card", "t_04_02.wav"}));
}

// An output name that leads to the card's own take data, even with --force, is refused:
// every take of the song stays.
TEST_F(ExportCommandTest, AnOutputThatIsTheCardsTakeDataIsRefused) {
    // The output name for 1/1 is a symlink to the card's own take data; writing through it would
    // overwrite every take of the song.
    fs::create_symlink(TakeData(card), Out("t_01_01.wav"));
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
    const clitest::CRunResult result = RunZqcard({"export", card, "1", "1/1", "3/2", "-o", Out("t.wav"), "--force"});
    // Status 11 is the write refusal for 1/1; cell 3/2 is still exported, so the refusal is per
    // cell.
    EXPECT_EQ(result.status, 11);
    EXPECT_EQ(result.err, "zqcard: Failed to write wave file.: " + Out("t_01_01.wav") + ": is the card's own file " +
                              TakeData(card).string() + "\nzqcard: not exported: 1/1\n");
    EXPECT_EQ(result.out, Out("t_03_02.wav") + "\n");
    EXPECT_EQ(zqtest::SnapshotTree(card), before);
    // The link itself is left in place, not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(Out("t_01_01.wav")));
}

// Real faults of the destination, made in a private mount namespace: a read-only folder
// and a full one. The message says why; the file there stays as it was.
TEST_F(ExportCommandTest, ADestinationThatCannotTakeTheFileSaysWhy) {
    // Skips the test where a private mount namespace cannot be made.
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    const fs::path target = dir.path() / "target";
    fs::create_directories(target);
    const std::string former = (target / "t_01_01.wav").string();
    const std::string output = (target / "t.wav").string();
    // Each case holds a mount step, the expected exit status and the stderr prefix that must
    // appear.
    const struct {
        const char* what;
        std::function<bool()> mount;
        int status;
        std::string message;  // the start of stderr
    } cases[] = {
        {"read-only", [&] { return zqtest::BindReadOnly(target.string()); }, 11,
         "zqcard: Failed to write wave file.: " + former + ": Read-only file system\n"},
        {"full",
         [&] {
             // A 64 KiB tmpfs, too small for the 102446 bytes that the 1/1 export needs.
             if (!zqtest::MountTmpfs(target.string(), 64 * 1024))
                 return false;
             // Written again after mounting, because the tmpfs hides the copy that was written on
             // the underlying folder.
             zqtest::WriteBytes(former, {'o', 'l', 'd'});
             return true;
         },
         13, "zqcard: No free space on save-destination card.: " + former + ": needs 102446 bytes, "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // For the read-only case this copy, on the underlying folder, is the one that stays
        // visible through the bind mount.
        zqtest::WriteBytes(former, {'o', 'l', 'd'});
        // The child returns 0 on success, 10 if mounting failed, 11 for the wrong status or
        // message, 12 if the former file changed, and 13 if other files were left behind.
        const int result = zqtest::RunInMountNamespace([&] {
            if (!c.mount())
                return 10;
            const clitest::CRunResult run = RunZqcard({"export", card, "1", "1/1", "-o", output, "--force"});
            // `rfind(message, 0) != 0` is a prefix test, because the full-disk message goes on
            // past the byte count.
            if (run.status != c.status || run.err.rfind(c.message, 0) != 0) {
                std::fprintf(stderr, "status %d: %s", run.status, run.err.c_str());
                return 11;
            }
            if (zqtest::ReadBytes(former) != std::vector<uint8_t>{'o', 'l', 'd'})
                return 12;
            return zqtest::ListFolder(target) == std::vector<std::string>{"t_01_01.wav"} ? 0 : 13;
        });
        EXPECT_EQ(result, 0);
    }
}

}  // namespace
