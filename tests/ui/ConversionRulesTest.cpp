// The window-free rules of the conversions: the progress percentage and its pacing, the
// file dialogs' filters and byte counts, the export's order of outputs and the name
// they are named after, and links to folders.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ExportPlan.h"
#include "support/TempDir.h"
#include "ui/logic/ExportPlan.h"
#include "ui/logic/FileKinds.h"
#include "ui/logic/ProgressMeter.h"
#include "ui/logic/SizeText.h"
#include "ui/logic/TrackMatrixModel.h"
#include "ui/logic/WaveFileFilters.h"

using namespace ZQWC;

namespace {

// ---------------------------------------------------------------------------------
// Progress percentage.

struct PercentageCase {
    // Bounds and position are 64-bit, so the last rows' upper bound of 4294967295 fits.
    int64_t lower;
    int64_t upper;
    int64_t position;
    int percentage;
};

// The table fits one rule: d is a hundredth of the range, at least 1, and the percentage is
// (position − lower + 1) / d, clamped to 0–100; an empty range gives 100. For 0–1000, d is 10, so
// position 9 gives 10 / 10 = 1 and position 0 gives 1 / 10 = 0. For 0–50, d is 1, so position 24
// gives 25.
TEST(ProgressPercentage, WholePercentOfTheRangeClampedTo0To100) {
    const PercentageCase cases[] = {
        {0, 1000, 0, 0},
        {0, 1000, 9, 1},
        {0, 1000, 499, 50},
        {0, 1000, 999, 100},
        {0, 0, 0, 100},
        {0, 0, 12345, 100},
        {7, 7, 0, 100},  // an empty range is done
        {0, 50, 0, 1},
        {0, 50, 49, 50},
        {0, 50, 24, 25},  // d is 1 below 100 positions
        {0, 1000, -5000, 0},
        {0, 1000, 5000, 100},
        {200, 300, 100, 0},  // outside the range
        {100, 1100, 100, 0},
        {100, 1100, 1099, 100},
        // Block numbers of a long conversion: no overflow anywhere.
        {0, 4294967295, 4294967294, 100},
        {0, 4294967295, 42949670, 0},
        {0, 4294967295, 2147483647, 50},
    };
    // Each case goes through the static form, which needs no meter. In the last row d is 42949672,
    // and 2147483648 / 42949672 gives 50.
    for (const PercentageCase& c : cases) {
        EXPECT_EQ(CProgressMeter::Percentage(c.lower, c.upper, c.position), c.percentage)
            << "range " << c.lower << "-" << c.upper << ", position " << c.position;
    }
}

TEST(ProgressMeter, StartsAtTheFirstPercentOfZeroTo100) {
    // A new meter has the range 0–100, so d is 1 and position 0 already shows (0 + 1) / 1 = 1.
    const CProgressMeter meter;
    EXPECT_EQ(meter.Lower(), 0);
    EXPECT_EQ(meter.Upper(), 100);
    EXPECT_EQ(meter.Position(), 0);
    EXPECT_EQ(meter.Percentage(), 1);
}

TEST(ProgressMeter, AMoveReportsAChangeOnlyWhenTheShownPercentageChanges) {
    CProgressMeter meter;
    meter.SetRange(0, 1000);
    EXPECT_EQ(meter.Position(), 0);
    // Interval is the range's hundredth: 1000 / 100 = 10.
    EXPECT_EQ(meter.Interval(), 10);
    int changes = 0;
    // Right after SetRange, position 0 shows (0 + 1) / 10 = 0, so the percentage changes at
    // positions 9, 19, … 999: 100 changes.
    for (int64_t position = 0; position < 1000; ++position) {
        changes += meter.MoveTo(position) ? 1 : 0;
    }
    EXPECT_EQ(changes, 100) << "one change per percent, 1 to 100";
    EXPECT_FALSE(meter.MoveTo(999)) << "the same position twice";
    // Going back from 100 to 0 is a change; position 5 then gives 6 / 10 = 0 again, so it is not.
    EXPECT_TRUE(meter.MoveTo(0));
    EXPECT_FALSE(meter.MoveTo(5)) << "another position of the same percent";
}

TEST(ProgressMeter, FewerPositionsThanPercentsChangeAtEveryPosition) {
    CProgressMeter meter;
    meter.SetRange(0, 50);
    std::vector<int> shown;
    // After SetRange(0, 50), position 0 already shows 1, so positions 1 to 49 each bring one
    // change, from 2 to 50.
    for (int64_t position = 0; position < 50; ++position) {
        if (meter.MoveTo(position)) {
            shown.push_back(meter.Percentage());
        }
    }
    ASSERT_EQ(shown.size(), 49u) << "position 0 shows the percent the range starts with";
    EXPECT_EQ(shown.front(), 2);
    EXPECT_EQ(shown.back(), 50);
}

TEST(ProgressMeter, AnEmptyRangeNeverChanges) {
    CProgressMeter meter;
    // An empty range is done from the start: it shows 100, and no position moves it off.
    meter.SetRange(0, 0);
    EXPECT_EQ(meter.Percentage(), 100);
    EXPECT_FALSE(meter.MoveTo(0));
    EXPECT_FALSE(meter.MoveTo(3000));
}

TEST(ProgressMeter, StepsRefreshEveryHundredthAndAtTheEnd) {
    CProgressMeter meter;
    meter.SetRange(0, 1000);
    std::vector<int64_t> refreshedAt;
    // 999 steps walk from position 0 to 999, and each refresh is followed by ClearCounter before
    // the next step.
    for (int i = 0; i < 999; ++i) {
        if (meter.Step()) {
            refreshedAt.push_back(meter.Position());
            meter.ClearCounter();
        }
    }
    // Every 10th step gives 99 refreshes, at 10 to 990, and the last position, 999, gives the
    // 100th. That is why index 98 holds 990.
    ASSERT_EQ(refreshedAt.size(), 100u);
    EXPECT_EQ(refreshedAt.front(), 10);
    EXPECT_EQ(refreshedAt[98], 990);
    EXPECT_EQ(refreshedAt.back(), 999) << "the last position";
}

// ---------------------------------------------------------------------------------
// The file dialogs' texts and rules.

TEST(WaveFileFilters, FilterStringsAsTheDialogsTakeThem) {
    // Pipe-separated name and pattern pairs, closed by an empty pair. Both types of the save
    // string match *.*; only their names differ.
    EXPECT_EQ(OpenFilterString(), "Windows RIFF Wave(*.wav)|*.wav|Apple AIFF Wave(*.aif)|*.aif|All Files(*.*)|*.*||");
    EXPECT_EQ(SaveFilterString(), "Windows RIFF Wave(*.wav)|*.*|Apple AIFF Wave(*.aif)|*.*||");
}

TEST(WaveFileFilters, TheOpenDialogListsTheOtherSoundTypesBeforeEveryFile) {
    // Extra sound types go after the two wave types and before All Files.
    EXPECT_EQ(OpenFilterString({{"All Sound Files", "*.wav;*.flac"}, {"FLAC(*.flac)", "*.flac"}}),
              "Windows RIFF Wave(*.wav)|*.wav|Apple AIFF Wave(*.aif)|*.aif|All Sound Files|*.wav;*.flac|"
              "FLAC(*.flac)|*.flac|All Files(*.*)|*.*||");
    // With 5 entries, index 5 is kept and 6, past the end, falls back to 1; indexes count from 1.
    EXPECT_EQ(OpenFilterIndex(5, 5), 5);
    EXPECT_EQ(OpenFilterIndex(6, 5), 1);
}

TEST(WaveFileFilters, PairsOfAFilterStringInTheToolkitsForm) {
    // ParseFilterString splits the string into name and pattern pairs. ToolkitNameFilter writes
    // `name (patterns)`, with ';' turned into spaces and *.* into *.
    const std::vector<CNameFilter> open = ParseFilterString(OpenFilterString());
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(ToolkitNameFilter(open[0]), "Windows RIFF Wave(*.wav) (*.wav)");
    EXPECT_EQ(ToolkitNameFilter(open[1]), "Apple AIFF Wave(*.aif) (*.aif)");
    EXPECT_EQ(ToolkitNameFilter(open[2]), "All Files(*.*) (*)") << "*.* is every file, with or without a dot";
    const std::vector<CNameFilter> save = ParseFilterString(SaveFilterString());
    ASSERT_EQ(save.size(), 2u);
    EXPECT_EQ(save[1].name, "Apple AIFF Wave(*.aif)");
    // The save string's *.* pattern becomes *, so the AIFF entry lists every file.
    EXPECT_EQ(ToolkitNameFilter(save[1]), "Apple AIFF Wave(*.aif) (*)");
    EXPECT_EQ(ToolkitNameFilter({"Sound", "*.wav;*.aif;*.*"}), "Sound (*.wav *.aif *)");
    // Broken strings give the whole pairs they hold.
    EXPECT_TRUE(ParseFilterString("").empty());
    EXPECT_TRUE(ParseFilterString("||").empty());
    // The B pair's pattern has no closing '|', so only A counts; a name without a pattern counts
    // neither.
    EXPECT_EQ(ParseFilterString("A|*.a|B|*.b").size(), 1u);
    EXPECT_EQ(ParseFilterString("A|*.a|B").size(), 1u);
}

TEST(WaveFileFilters, StartIndexAndDefaultExtension) {
    // Only 1 and 2, the save string's entries, are kept; 0, 3 and negatives fall back to 1.
    EXPECT_EQ(SaveFilterIndex(0), 1);
    EXPECT_EQ(SaveFilterIndex(1), 1);
    EXPECT_EQ(SaveFilterIndex(2), 2);
    EXPECT_EQ(SaveFilterIndex(3), 1) << "All Files, left by the open dialog";
    EXPECT_EQ(SaveFilterIndex(-4), 1);
    // The one-argument form uses the three entries of the plain open string: 3 is kept, 4 and 0
    // give 1.
    EXPECT_EQ(OpenFilterIndex(3), 3);
    EXPECT_EQ(OpenFilterIndex(4), 1);
    EXPECT_EQ(OpenFilterIndex(0), 1);
    EXPECT_EQ(DefaultExtension(1), "wav");
    EXPECT_EQ(DefaultExtension(2), "aif");
    // Entry 2 is AIFF, with wave type 1; an entry past the end reads as wave type 0.
    EXPECT_EQ(FilterEntry(2).waveType, 1);
    EXPECT_EQ(FilterEntry(9).waveType, 0);
}

TEST(GroupedNumber, ThousandsSeparatedByCommas) {
    // Commas go every three digits from the right. The last case is the largest unsigned 64-bit
    // value, so no digit is lost at the top.
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(7), "7");
    EXPECT_EQ(GroupedNumber(999), "999");
    EXPECT_EQ(GroupedNumber(1000), "1,000");
    EXPECT_EQ(GroupedNumber(65536), "65,536");
    EXPECT_EQ(GroupedNumber(500000), "500,000");
    EXPECT_EQ(GroupedNumber(1234567890), "1,234,567,890");
    EXPECT_EQ(GroupedNumber(18446744073709551615u), "18,446,744,073,709,551,615");
}

// ---------------------------------------------------------------------------------
// Export planning and naming.

struct RowTrack {
    int row;    // from 1
    int track;  // from 1
};

// Every cell is recorded and enabled, so a click on any of them can select it; `model` reads from
// `published`.
class ExportPlanning : public ::testing::Test {
protected:
    ExportPlanning() : model(published) {
        for (int cell = 0; cell < kCellCount; ++cell) {
            model.Cell(cell).recorded = true;
            model.Cell(cell).enabled = true;
        }
    }
    // Rows and tracks count from 1 here; CCell takes the track first, both counted from 0.
    void Click(int row, int track) { model.ClickCell(CCell{track - 1, row - 1}.Index()); }
    // Runs the chain an export uses: the model's targets, the base name from the chosen file and
    // the default extension, then the plan for RIFF files. It returns the output paths in plan
    // order.
    std::vector<std::string> Names(const std::string& chosen, const std::string& extension = "wav") {
        std::vector<std::string> names;
        for (const ZQApp::CExportOutput& output : ZQApp::PlanExport(
                 ExportTargets(model), ExportBaseName(chosen, extension), ZQLib::ZQ::EWaveFileType::Riff)) {
            names.push_back(output.path);
        }
        return names;
    }
    // Declared before `model`, so it is built first and exists when the model is constructed on
    // it.
    std::vector<uint8_t> published;
    CTrackMatrixModel model;
};

TEST_F(ExportPlanning, CellsTrackByTrackThenVtrackByVtrack) {
    // Clicked out of order. The plan sorts by track, then row, and names each output `_track_row`:
    // track 1 rows 1, 2 and 5, then track 5 row 1.
    Click(5, 1);
    Click(1, 5);
    Click(2, 1);
    Click(1, 1);
    EXPECT_EQ(Names("/mix/take.wav"), (std::vector<std::string>{"/mix/take_01_01.wav", "/mix/take_01_02.wav",
                                                                "/mix/take_01_05.wav", "/mix/take_05_01.wav"}));
}

TEST_F(ExportPlanning, APairIsOneFileUnderItsOddTrackWithTheRightChannelAsPartner) {
    // Links count pairs from 0, so link 3 joins tracks 7 and 8.
    model.SetLinkOn(3, true);  // tracks 7 and 8
    // Clicking the right channel, row 4 of track 8, selects the pair. The single cell of track 3
    // still comes first, as 3 is lower than 7.
    Click(4, 8);
    Click(2, 3);
    const std::vector<ZQApp::CCellOrPair> targets = ExportTargets(model);
    ASSERT_EQ(targets.size(), 2u);
    EXPECT_EQ(targets[0], ZQApp::CCellOrPair::Single({2, 1}));
    EXPECT_EQ(targets[1].Left(), (CCell{6, 3})) << "the left channel: track 7";
    EXPECT_EQ(targets[1].Right(), (CCell{7, 3}));
    EXPECT_TRUE(targets[1].paired);
    // A pair is named after both its tracks, 0708, and then its row.
    EXPECT_EQ(Names("take.wav"), (std::vector<std::string>{"take_03_02.wav", "take_0708_04.wav"}));
}

TEST_F(ExportPlanning, TheExtensionIsTheDefaultExtensionsFirstThreeCharacters) {
    Click(1, 1);
    // The chosen file's extension is dropped and replaced: aiff is cut to aif, and a dot in a
    // folder name is not taken as an extension.
    EXPECT_EQ(Names("/mix/take.wav", "aif"), std::vector<std::string>{"/mix/take_01_01.aif"});
    EXPECT_EQ(Names("/mix/take.wave", "wav"), std::vector<std::string>{"/mix/take_01_01.wav"});
    EXPECT_EQ(Names("/mix/take.aiff", "aiff"), std::vector<std::string>{"/mix/take_01_01.aif"});
    EXPECT_EQ(Names("/mix.d/take", "wav"), std::vector<std::string>{"/mix.d/take_01_01.wav"});
}

TEST(ExportTexts, OverwriteQuestion) {
    EXPECT_EQ(OverwriteQuestion("/mix/take_01_01.wav"), "/mix/take_01_01.wav already exists.\nDo you overwrite?");
    EXPECT_STREQ(kOverwriteQuestionTitle, "Confirm File Replace");
}

// ---------------------------------------------------------------------------------
// What a path names, on a real file system.

TEST(FileKinds, LinksToFolders) {
    // A real temporary folder holding a folder, a file, a link to each, a link to a path never
    // made, and a FIFO named like a wave file.
    const zqtest::TempDir dir;
    const std::filesystem::path folder = dir.path() / "folder";
    const std::filesystem::path file = dir.path() / "take.wav";
    const std::filesystem::path folderLink = dir.path() / "to-folder";
    const std::filesystem::path fileLink = dir.path() / "to-file";
    const std::filesystem::path dangling = dir.path() / "dangling";
    const std::filesystem::path pipe = dir.path() / "pipe.wav";
    std::filesystem::create_directory(folder);
    // The temporary stream writes and closes at the end of the statement, so the file exists
    // before the link to it is made.
    std::ofstream(file) << "RIFF";
    std::filesystem::create_directory_symlink(folder, folderLink);
    std::filesystem::create_symlink(file, fileLink);
    std::filesystem::create_symlink(dir.path() / "gone", dangling);
    // The FIFO is a path that is neither a regular file, a folder nor a link.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    // Only a symbolic link whose target is a folder counts. The folder itself, a link to a file, a
    // dangling link, the FIFO and a missing path do not.
    for (const std::filesystem::path& path : {file, folder, fileLink, dangling, pipe, dir.path() / "none"}) {
        EXPECT_FALSE(IsLinkToFolder(path.string())) << path;
    }
    EXPECT_TRUE(IsLinkToFolder(folderLink.string()));
    EXPECT_FALSE(IsLinkToFolder(""));
}

}  // namespace
