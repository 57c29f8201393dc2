// The main dialog on real cards: the states it shows for what the chosen drive holds,
// drive and song changes, modes, links, keyboard and the preferences it keeps.
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "cardfs/SongJournal.h"
#include "ui/DialogUnits.h"
#include "ui/DriveSelector.h"
#include "ui/FolderRequests.h"
#include "ui/FunctionButton.h"
#include "ui/ImageLibrary.h"
#include "ui/PictureButton.h"
#include "ui/StatusLine.h"
#include "ui/StereoLinkButton.h"

using namespace ZQWC;
using namespace zquitest;

namespace {

// What the dialog shows, read from its widgets.
struct Shown {
    // Every field starts at its "nothing shown" value, so a freshly read dialog with no drive
    // compares equal to these defaults.
    bool songSelectorEnabled = false;
    QStringList songs;
    QString currentSong;
    bool informationEnabled = false;
    QString product;
    QString dataType;
    std::set<int> enabledTracks;  // from 1
    // Both sets hold matrix cell indices, not row and track pairs. Build the expected values with
    // Cells().
    std::set<int> recordedCells;
    std::set<int> selectedCells;
    bool goEnabled = false;
    // Holds one entry per stereo pair, in pair order. linkOn lines up with linkEnabled.
    std::vector<bool> linkEnabled;
    std::vector<bool> linkOn;
};

// Read takes a snapshot through the dialog's public widgets only, walking every matrix cell and
// every link button. In passing it checks that the product and data type fields are enabled
// together, so every test that reads a state also checks that rule.
Shown Read(const CZQWCDlg& dialog) {
    Shown shown;
    QComboBox* songs = dialog.SongSelector();
    shown.songSelectorEnabled = songs->isEnabled();
    for (int i = 0; i < songs->count(); ++i) {
        shown.songs << songs->itemText(i);
    }
    // The combo box reports index -1 when it has no current item. The snapshot then stores an
    // empty string instead of reading currentText.
    shown.currentSong = songs->currentIndex() >= 0 ? songs->currentText() : QString();
    shown.informationEnabled = dialog.ProductField()->isEnabled();
    EXPECT_EQ(dialog.DataTypeField()->isEnabled(), shown.informationEnabled);
    shown.product = dialog.ProductField()->text();
    shown.dataType = dialog.DataTypeField()->text();
    for (int cell = 0; cell < kCellCount; ++cell) {
        const CTrackButton* button = dialog.Matrix().Cell(cell);
        // track() counts from 0, so 1 is added to match the track numbers in the tests, which
        // count from 1.
        if (button->isEnabled())
            shown.enabledTracks.insert(button->track() + 1);
        if (button->recorded())
            shown.recordedCells.insert(cell);
        if (button->selected())
            shown.selectedCells.insert(cell);
    }
    shown.goEnabled = dialog.GoButton()->isEnabled();
    for (int pair = 0; pair < kStereoPairCount; ++pair) {
        shown.linkEnabled.push_back(dialog.LinkButton(pair)->isEnabled());
        shown.linkOn.push_back(dialog.LinkButton(pair)->on());
    }
    return shown;
}

// Turns a one-based row and track into a cell index through CCell, whose fields are zero-based and
// given track first. The indices expected in these tests follow (track - 1) × 8 + (row - 1). For
// example, row 2, track 5 gives 33, and row 5, track 4 gives 28.
int Cell(int row, int track) { return CCell{track - 1, row - 1}.Index(); }

// Gathers the indices of one-based (row, track) pairs into a set, so they compare with Shown
// whatever the order.
std::set<int> Cells(const std::vector<RowTrack>& cells) {
    std::set<int> indices;
    for (const RowTrack& cell : cells)
        indices.insert(Cell(cell.row, cell.track));
    return indices;
}

// All eight tracks, counted from 1, as an eight-track song enables them.
std::set<int> AllTracks() { return {1, 2, 3, 4, 5, 6, 7, 8}; }

// The demo card's songs in the text SongEntryText gives them, ordered by song number.
const QStringList kDemoSongs = {"0001: MY SONG", "0002: FOUR TRACK", "0010: LIVE TAKE", "0012: ODD MODEL"};

// ---------------------------------------------------------------------------------
// What the dialog shows for what the chosen drive holds.

enum class CardKind { NotACard, NoSongs, SongNotLoadable, SongLoaded };

// One row of the state test: the kind of drive to build, the message expected when it is chosen
// (empty for none), and what the song selector and information fields should then show.
struct StateCase {
    const char* name;
    CardKind kind;
    const char* message;  // shown when the user chooses the drive
    bool songSelectorEnabled;
    QStringList songs;
    QString currentSong;
    bool informationShown;
};

// Prints a parameter in gtest output by its case name instead of as raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class MainDialogStates : public ::testing::TestWithParam<StateCase> {
protected:
    // Builds a drive of the requested kind. This is a folder with no card, a card with no songs, a
    // card whose first song cannot be loaded, or the demo card.
    QString MakeDrive(CardKind kind) {
        switch (kind) {
        case CardKind::NotACard:
            return harness.AddPlainFolder("plain");
        case CardKind::NoSongs:
            return harness.AddCard("empty", CB::Card{});
        case CardKind::SongNotLoadable: {
            CB::Card card;
            card.songs.push_back(SongWithCells(3, "NO TABLE", "ZQ-A10", {{1, 1}}));
            // Song 3 loses its event table while song 4 stays complete. Choosing the drive tries
            // song 3, reports the failure and shows no current song, even though song 4 would
            // load.
            card.songs.back().writeEventTable = false;
            card.songs.push_back(SongWithCells(4, "FINE", "ZQ-A10", {{1, 1}}));
            return harness.AddCard("broken", card);
        }
        case CardKind::SongLoaded:
            return harness.AddCard("demo", DemoCard());
        }
        // Reached only for a value outside the four enumerators.
        return {};
    }
    DialogHarness harness;
};

// Each case first checks the empty state of a dialog with nothing chosen. It then chooses the
// drive and compares the messages raised and every shown field with the case.
TEST_P(MainDialogStates, ChoosingTheDriveShowsWhatItHolds) {
    const StateCase& c = GetParam();
    const QString root = MakeDrive(c.kind);
    CZQWCDlg& dialog = harness.Open();

    // Nothing chosen yet.
    Shown shown = Read(dialog);
    EXPECT_FALSE(shown.songSelectorEnabled);
    EXPECT_TRUE(shown.songs.isEmpty());
    EXPECT_FALSE(shown.informationEnabled);
    EXPECT_TRUE(shown.enabledTracks.empty());
    EXPECT_FALSE(shown.goEnabled);
    EXPECT_EQ(shown.linkEnabled, std::vector<bool>(4, false));
    EXPECT_EQ(dialog.DriveSelector()->currentIndex(), -1);

    harness.ChooseDrive(root);
    shown = Read(dialog);
    // An empty message in the case means no message at all, not one empty message.
    const std::vector<std::string> expectedMessages =
        c.message[0] != '\0' ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(harness.messages.messages, expectedMessages);
    EXPECT_EQ(shown.songSelectorEnabled, c.songSelectorEnabled);
    EXPECT_EQ(shown.songs, c.songs);
    EXPECT_EQ(shown.currentSong, c.currentSong);
    EXPECT_EQ(shown.informationEnabled, c.informationShown);
    EXPECT_EQ(shown.product, c.informationShown ? "ZQ-A10" : "");
    EXPECT_EQ(shown.dataType, c.informationShown ? "MT1" : "");
    EXPECT_EQ(shown.enabledTracks, c.informationShown ? AllTracks() : std::set<int>{});
    EXPECT_EQ(shown.recordedCells, c.informationShown ? Cells(DemoSongOneCells()) : std::set<int>{});
    EXPECT_FALSE(shown.goEnabled) << "nothing is selected yet";
    EXPECT_EQ(shown.linkEnabled, std::vector<bool>(4, c.informationShown));
    // The loop runs only when no song is loaded, and then every cell must show the disabled image.
    for (int cell = 0; cell < kCellCount && !c.informationShown; ++cell) {
        EXPECT_EQ(dialog.Matrix().Cell(cell)->ImageId(), ImageCellDisabled);
    }
    // Volume().song is set only when a song was actually loaded.
    EXPECT_EQ(harness.dialog().Volume().song != nullptr, c.informationShown);

    // A selection needs a loaded song; with one, GO follows the selection.
    harness.Click(1, 1);
    EXPECT_EQ(Read(dialog).goEnabled, c.informationShown);
    harness.Click(1, 1);
    EXPECT_FALSE(Read(dialog).goEnabled);
}

// The name generator turns each case's name into the test name, so a failure reads as, for
// example, MainDialog/MainDialogStates.ChoosingTheDriveShowsWhatItHolds/SongLoaded.
INSTANTIATE_TEST_SUITE_P(
    MainDialog, MainDialogStates,
    ::testing::Values(StateCase{"NotACard", CardKind::NotACard, "Not ZQ series memory card.", false, {}, "", false},
                      StateCase{"NoSongs", CardKind::NoSongs, "No song", true, {}, "", false},
                      StateCase{"SongNotLoadable",
                                CardKind::SongNotLoadable,
                                "Failed to read song.",
                                true,
                                {"0003: NO TABLE", "0004: FINE"},
                                "",
                                false},
                      StateCase{"SongLoaded", CardKind::SongLoaded, "", true, kDemoSongs, "0001: MY SONG", true}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------

class MainDialog : public ::testing::Test {
protected:
    DialogHarness harness;
};

// Song 3 fails both when the drive is chosen and when it is chosen again after song 4. That gives
// two equal messages, and each detail names the missing event file and the system's reason. A
// failed song leaves no information and no enabled tracks, even though song 4 was shown just
// before.
TEST_F(MainDialog, ASongThatCannotBeLoadedCanBeLeftForAnother) {
    CB::Card card;
    card.songs.push_back(SongWithCells(3, "NO TABLE", "ZQ-A10", {{1, 1}}));
    card.songs.back().writeEventTable = false;
    card.songs.push_back(SongWithCells(4, "FINE", "ZQ-C30", {{2, 2}}));
    const QString root = harness.AddCard("card", card);
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(root);
    harness.ChooseSong(4);
    const Shown shown = Read(dialog);
    EXPECT_EQ(shown.currentSong, "0004: FINE");
    EXPECT_EQ(shown.product, "ZQ-C30");
    EXPECT_EQ(shown.recordedCells, Cells({{2, 2}}));
    harness.ChooseSong(3);
    EXPECT_EQ(harness.messages.messages, (std::vector<std::string>{"Failed to read song.", "Failed to read song."}));
    // The detail is expected to quote the path with the folder names as written on the card.
    const std::string events = root.toStdString() + "/Kyntel/Zq0/SONG0003.ZQ0/TAKE_EVT.ZQ0";
    EXPECT_EQ(harness.messages.details, (std::vector<std::string>(2, events + ": No such file or directory")))
        << "each message says which file and why";
    EXPECT_FALSE(Read(dialog).informationEnabled);
    EXPECT_TRUE(Read(dialog).enabledTracks.empty());
}

// A song whose information cannot be read is in the list, not gone; a card opens on the
// first song that can be read, and choosing the other one says why it cannot.
TEST_F(MainDialog, ASongWhoseInformationCannotBeReadIsListedAndSaysWhy) {
    CB::Card card;
    card.songs.push_back(SongWithCells(1, "HIDDEN", "ZQ-A10", {{1, 1}}));
    card.songs.push_back(SongWithCells(2, "FINE", "ZQ-C30", {{2, 2}}));
    const QString root = harness.AddCard("card", card);
    // Putting a folder in place of song 1's information file makes reading it fail with a reason
    // the test can name exactly ("Is a directory").
    const std::filesystem::path info = root.toStdString() + "/Kyntel/Zq0/SONG0001.ZQ0/SONGINF2.ZQ0";
    std::filesystem::remove(info);
    std::filesystem::create_directory(info);
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(root);
    EXPECT_TRUE(harness.messages.messages.empty());
    Shown shown = Read(dialog);
    // Song 1 is still listed, with its number and an empty name, and the dialog opens on song 2
    // without a message.
    EXPECT_EQ(shown.songs, (QStringList{"0001: ", "0002: FINE"}));
    EXPECT_EQ(shown.currentSong, "0002: FINE");

    // Only choosing the song reports the failure. Choosing the drive stayed silent.
    harness.ChooseSong(1);
    EXPECT_EQ(harness.messages.messages, std::vector<std::string>{"Failed to read song."});
    EXPECT_EQ(harness.messages.details, std::vector<std::string>{info.string() + ": Is a directory"});
    EXPECT_FALSE(Read(dialog).informationEnabled);
}

// An import that a crash interrupted is put back when the song is opened, and the
// user is told.
TEST_F(MainDialog, OpeningASongTellsWhatBecameOfAnImportThatACrashInterrupted) {
    namespace fs = std::filesystem;
    CB::Card card;
    card.songs.push_back(SongWithCells(1, "TAKES", "ZQ-A10", {{1, 1}}));
    const QString root = harness.AddCard("card", card);
    const fs::path folder = fs::path(root.toStdString()) / "Kyntel" / "Zq0" / "SONG0001.ZQ0";
    const fs::path takeData = folder / "TAKE_DAT.ZQ0";
    // The take data's length before the import, which the undo must restore exactly.
    const uint64_t length = fs::file_size(takeData);
    // The journal of an import that was growing the take data when it crashed.
    ZQLib::ZQ::CSongJournal journal;
    journal.songFolder = ZQLib::ZQ::RealFolderPath(folder.string());
    journal.entries.resize(1);
    ZQLib::CResultDetail problem;
    // The journal entry records growth to length + 16384. The file is then grown only to length +
    // 8192, as if the crash came partway through.
    ASSERT_TRUE(ZQLib::ZQ::JournalGrowth(takeData.string(), length + 16384, journal.entries[0], problem));
    ASSERT_TRUE(journal.Write(problem)) << problem.Text();
    fs::resize_file(takeData, length + 8192);  // part of the way

    harness.Open();
    // Choosing the drive opens song 1, which finds the journal and undoes the growth before the
    // song is shown.
    harness.ChooseDrive(root);
    // What became of it is the message; the song's folder, which it concerned, its detail.
    ASSERT_EQ(harness.messages.messages.size(), 1u);
    EXPECT_EQ(harness.messages.messages[0],
              "An interrupted import into this song was undone; the song is as it was before it.");
    EXPECT_EQ(harness.messages.details, std::vector<std::string>{folder.string()});
    // The take data is back to its length from before the import, and the song still loads.
    EXPECT_EQ(fs::file_size(takeData), length);
    EXPECT_TRUE(Read(harness.dialog()).informationEnabled);
}

// Two cells are selected first, so the song change has a selection to clear. The volume indices 0
// and 1 are rows 1 and 2 of track 1.
TEST_F(MainDialog, SongsAreListedByNumberAndASongChangeShowsTheNewSong) {
    const QString root = harness.AddCard("demo", DemoCard());
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(root);
    harness.Click(1, 1);
    harness.Click(2, 1);
    ASSERT_EQ(dialog.Volume().selectedCells, (std::vector<uint8_t>{0, 1}));

    harness.ChooseSong(10);
    const Shown shown = Read(dialog);
    EXPECT_EQ(shown.songs, kDemoSongs);
    EXPECT_EQ(shown.currentSong, "0010: LIVE TAKE");
    EXPECT_EQ(shown.product, "ZQ-B20");
    EXPECT_EQ(shown.dataType, "MT2");
    EXPECT_EQ(shown.recordedCells, Cells({{1, 1}, {1, 7}, {1, 8}}));
    EXPECT_TRUE(shown.selectedCells.empty()) << "a song change clears the selection";
    EXPECT_TRUE(dialog.Volume().selectedCells.empty());
    EXPECT_FALSE(shown.goEnabled);
    EXPECT_EQ(dialog.Volume().song->info.number, 10);
    EXPECT_TRUE(harness.messages.messages.empty());
}

// A plain folder chosen after the card must leave nothing of it behind: no song, selection,
// enabled links or pairing marks. The detail names the folder and what it lacks.
TEST_F(MainDialog, ADriveChangeToSomethingElseLeavesNothingOfTheOldCard) {
    const QString demo = harness.AddCard("demo", DemoCard());
    const QString plain = harness.AddPlainFolder("plain");
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(demo);
    harness.Click(1, 5);
    ASSERT_TRUE(Read(dialog).goEnabled);

    harness.ChooseDrive(plain);
    const Shown shown = Read(dialog);
    EXPECT_EQ(harness.messages.messages, std::vector<std::string>{"Not ZQ series memory card."});
    EXPECT_EQ(harness.messages.details, std::vector<std::string>{plain.toStdString() + ": no Kyntel/Zq0 folder"});
    EXPECT_FALSE(shown.songSelectorEnabled);
    EXPECT_TRUE(shown.songs.isEmpty());
    EXPECT_FALSE(shown.informationEnabled);
    EXPECT_TRUE(shown.recordedCells.empty());
    EXPECT_TRUE(shown.selectedCells.empty());
    EXPECT_FALSE(shown.goEnabled);
    EXPECT_EQ(shown.linkEnabled, std::vector<bool>(4, false));
    EXPECT_EQ(dialog.Volume().song, nullptr);
    EXPECT_TRUE(dialog.Volume().selectedCells.empty());
    // Pairing marks sit on the cells of each pair's first track, and none may remain once the card
    // is gone.
    for (int pair = 0; pair < kStereoPairCount; ++pair) {
        for (int row = 0; row < kVtrackCount; ++row) {
            EXPECT_FALSE(dialog.Matrix().Cell(row, FirstTrackOfPair(pair))->paired());
        }
    }

    // Back to the card: everything is there again.
    harness.ChooseDrive(demo);
    // Going back reloads song 1 without a new message, so the count stays at the one raised by the
    // plain folder.
    EXPECT_EQ(Read(dialog).currentSong, "0001: MY SONG");
    EXPECT_EQ(harness.messages.messages.size(), 1u);
}

// Song 2's model has four tracks. Tracks 5 to 8 and the links of pairs 2 and 3 (counted from 0)
// are disabled and drawn with their disabled images.
TEST_F(MainDialog, AFourTrackSongDisablesTracksFiveToEightAndTheirLinks) {
    const QString root = harness.AddCard("demo", DemoCard());
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(root);
    harness.ChooseSong(2);
    const Shown shown = Read(dialog);
    EXPECT_EQ(shown.product, "ZQ-D40");
    EXPECT_EQ(shown.dataType, "LV2");
    EXPECT_EQ(shown.enabledTracks, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(shown.linkEnabled, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(shown.linkOn, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(dialog.Matrix().Cell(0, 4)->ImageId(), ImageCellDisabled);
    EXPECT_EQ(dialog.LinkButton(2)->ImageId(), ImageLinkDisabled);

    // A disabled cell does not take a click; EXPORT_ALL stays within the song.
    harness.Click(1, 5);
    EXPECT_TRUE(Read(dialog).selectedCells.empty());
    // With no links on for this song, EXPORT_ALL selects only the recorded cells of tracks 1 to 4
    // and adds no partners.
    QTest::mouseClick(dialog.ExportAllButton(), Qt::LeftButton);
    EXPECT_EQ(Read(dialog).selectedCells, Cells({{1, 1}, {1, 2}, {2, 3}, {1, 4}}));
}

// The link defaults follow the song's model: song 1 turns on pairs 2 and 3, song 2 none, and song
// 10 only pair 3. Song 12's model is not known, so the links are left as the user set them, and
// all eight tracks are enabled.
TEST_F(MainDialog, EachModelBringsItsDefaultLinksAndAnUnknownModelKeepsThem) {
    const QString root = harness.AddCard("demo", DemoCard());
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(root);  // song 1, ZQ-A10
    EXPECT_EQ(Read(dialog).linkOn, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(dialog.LinkButton(3)->ImageId(), ImageLinkOn);
    harness.ChooseSong(2);  // ZQ-D40
    EXPECT_EQ(Read(dialog).linkOn, (std::vector<bool>{false, false, false, false}));
    harness.ChooseSong(10);  // ZQ-B20
    EXPECT_EQ(Read(dialog).linkOn, (std::vector<bool>{false, false, false, true}));
    QTest::mouseClick(dialog.LinkButton(0), Qt::LeftButton);
    EXPECT_EQ(Read(dialog).linkOn, (std::vector<bool>{true, false, false, true}));
    harness.ChooseSong(12);  // a model that is not known
    EXPECT_EQ(Read(dialog).linkOn, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(Read(dialog).product, "XY-9000");
    EXPECT_EQ(Read(dialog).enabledTracks, AllTracks());
}

// OpenShown is needed because the link bar is checked by grabbing the painted face. An unshown
// widget would not paint.
TEST_F(MainDialog, LinkedClicksPairCellsAndDrawTheLinkBar) {
    const QString root = harness.AddCard("demo", DemoCard());
    CZQWCDlg& dialog = harness.OpenShown();
    harness.ChooseDrive(root);                   // tracks 5–6 and 7–8 linked by the model
    // LinkBarRect takes a zero-based row and the zero-based first track of the pair.
    const QRect bar = dialog.LinkBarRect(1, 4);  // row 2, tracks 5 and 6
    QRgb background = 0;
    // Grabs the face, samples the background just below the middle of the bar, and returns the
    // colours of the bar's top four pixel lines. The alpha byte is masked off so only RGB is
    // compared.
    auto barColours = [&dialog, &bar, &background] {
        const QImage image = dialog.Face()->grab().toImage();
        // Between the two cells, below the bar: the frame's own background.
        background = image.pixel(bar.center().x(), bar.bottom() + 4) & 0xFFFFFF;
        std::vector<QRgb> colours;
        for (int line = 0; line < 4; ++line) {
            colours.push_back(image.pixel(bar.center().x(), bar.top() + line) & 0xFFFFFF);
        }
        return colours;
    };
    std::vector<QRgb> colours = barColours();
    // With nothing selected, all four lines show the background, so no bar is drawn.
    EXPECT_EQ(colours, std::vector<QRgb>(4, background));

    // Clicking a recorded cell of a linked pair also selects its partner, even though the partner
    // is empty, and both cells are marked paired.
    harness.Click(2, 5);  // recorded; its partner in track 6 is empty
    EXPECT_EQ(Read(dialog).selectedCells, Cells({{2, 5}, {2, 6}}));
    EXPECT_EQ(dialog.Volume().selectedCells, (std::vector<uint8_t>{33, 41}));
    EXPECT_TRUE(dialog.Matrix().Cell(1, 4)->paired());
    EXPECT_TRUE(dialog.Matrix().Cell(1, 5)->paired());
    // From the top down, the bar is one grey line, two black lines and one white line.
    EXPECT_EQ(barColours(), (std::vector<QRgb>{0x888888, 0x000000, 0x000000, 0xFFFFFF}));
    // The empty partner shows the image for an empty selected cell.
    EXPECT_EQ(dialog.Matrix().Cell(1, 5)->ImageId(), ImageCellEmptySelected);

    harness.Click(2, 5);
    EXPECT_TRUE(Read(dialog).selectedCells.empty());
    colours = barColours();
    EXPECT_EQ(colours, std::vector<QRgb>(4, background)) << "the bar is erased";
}

// Pressing the function that is already active keeps the selection. Switching between export and
// import clears it. Import mode disables EXPORT_ALL and the links, and the two buttons swap their
// checked images.
TEST_F(MainDialog, FunctionButtonsSwitchTheRulesAndClearTheSelectionOnlyOnAChange) {
    const QString root = harness.AddCard("demo", DemoCard());
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(root);
    harness.Click(1, 1);
    QTest::mouseClick(dialog.ExportButton(), Qt::LeftButton);
    EXPECT_EQ(Read(dialog).selectedCells, Cells({{1, 1}})) << "EXPORT while exporting keeps the selection";
    EXPECT_TRUE(Read(dialog).goEnabled);

    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    Shown shown = Read(dialog);
    EXPECT_TRUE(shown.selectedCells.empty());
    EXPECT_FALSE(shown.goEnabled);
    EXPECT_FALSE(dialog.ExportAllButton()->isEnabled());
    EXPECT_EQ(shown.linkEnabled, std::vector<bool>(4, false));
    EXPECT_TRUE(dialog.ImportButton()->checked());
    EXPECT_FALSE(dialog.ExportButton()->checked());
    EXPECT_EQ(dialog.ImportButton()->ImageId(), ImageImportChecked);
    EXPECT_EQ(dialog.ExportButton()->ImageId(), ImageExportUnchecked);

    // Indices 20 and 28 are row 5 of tracks 3 and 4. With the links off in import mode, each click
    // selects only its own cell.
    harness.Click(5, 3);  // empty: may be the target of an import
    harness.Click(5, 4);
    EXPECT_EQ(Read(dialog).selectedCells, Cells({{5, 3}, {5, 4}}));
    EXPECT_EQ(dialog.Volume().selectedCells, (std::vector<uint8_t>{20, 28}));
    EXPECT_TRUE(Read(dialog).goEnabled);
    // Pressing IMPORT again while importing changes nothing.
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    EXPECT_EQ(Read(dialog).selectedCells, Cells({{5, 3}, {5, 4}}));

    // The mode survives a song change; the links stay off limits.
    harness.ChooseSong(10);
    EXPECT_TRUE(dialog.ImportButton()->checked());
    EXPECT_EQ(Read(dialog).linkEnabled, std::vector<bool>(4, false));
    // Row 3 of track 3 is empty in song 10, so it can be chosen as an import target.
    harness.Click(3, 3);
    EXPECT_EQ(Read(dialog).selectedCells, Cells({{3, 3}}));

    // Going back to export clears the import selection and enables EXPORT_ALL and the links again.
    QTest::mouseClick(dialog.ExportButton(), Qt::LeftButton);
    shown = Read(dialog);
    EXPECT_TRUE(shown.selectedCells.empty());
    EXPECT_TRUE(dialog.ExportAllButton()->isEnabled());
    EXPECT_EQ(shown.linkEnabled, std::vector<bool>(4, true));
    harness.Click(3, 3);
    EXPECT_TRUE(Read(dialog).selectedCells.empty()) << "empty cells are not exported";
}

// Song 1 has tracks 5–6 and 7–8 linked. Every recorded cell is selected, along with the partner of
// each recorded linked cell. The volume's list holds the same cells sorted ascending.
TEST_F(MainDialog, ExportAllSelectsEveryRecordedCellAlongTheLinks) {
    const QString root = harness.AddCard("demo", DemoCard());
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(root);
    QTest::mouseClick(dialog.ExportAllButton(), Qt::LeftButton);
    std::set<int> expected = Cells(DemoSongOneCells());
    expected.insert(Cell(2, 6));  // partner of (2, 5), tracks 5–6 linked
    expected.insert(Cell(4, 8));  // partner of (4, 7), tracks 7–8 linked
    EXPECT_EQ(Read(dialog).selectedCells, expected);
    EXPECT_EQ(std::set<int>(dialog.Volume().selectedCells.begin(), dialog.Volume().selectedCells.end()), expected);
    EXPECT_TRUE(std::is_sorted(dialog.Volume().selectedCells.begin(), dialog.Volume().selectedCells.end()));
    EXPECT_TRUE(Read(dialog).goEnabled);
}

// Replaces the two commands GO can run with counters, so a test can tell which one ran without
// converting anything.
class GoRecordingDialog : public CZQWCDlg {
public:
    using CZQWCDlg::CZQWCDlg;
    void RunExport() override { ++exports; }
    void RunImport() override { ++imports; }
    int exports = 0;
    int imports = 0;
};

TEST_F(MainDialog, GoRunsTheCommandOfTheFunction) {
    const QString root = harness.AddCard("demo", DemoCard());
    // Storing the drive as the last one makes this dialog, built outside the harness, open on the
    // demo card with song 1 loaded.
    harness.settings().SetLastDrive(root);
    GoRecordingDialog dialog(harness.Services());
    // Matrix().Cell takes a zero-based row and track, so this is row 1 of track 1, which is
    // recorded in song 1.
    QTest::mouseClick(dialog.Matrix().Cell(0, 0), Qt::LeftButton);
    QTest::mouseClick(dialog.GoButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.exports, 1);
    // Switching to import clears the selection, so the GO click that follows does nothing.
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.GoButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.imports, 0) << "GO is disabled without a selection";
    // A new selection in import mode enables GO again, and this time GO runs the import, not the
    // export.
    QTest::mouseClick(dialog.Matrix().Cell(0, 0), Qt::LeftButton);
    QTest::mouseClick(dialog.GoButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.imports, 1);
    EXPECT_EQ(dialog.exports, 1);
}

// The expected moves show that focus stops at the matrix's edges. Right at track 7 and Up at row 0
// (both counted from 0) leave the focus where it is.
TEST_F(MainDialog, ArrowKeysMoveTheFocusWithinTheMatrixAndSpaceToggles) {
    const QString root = harness.AddCard("demo", DemoCard());
    CZQWCDlg& dialog = harness.OpenShown();
    harness.ChooseDrive(root);
    // A null result means the focus has left the matrix.
    auto focused = [] { return qobject_cast<CTrackButton*>(QApplication::focusWidget()); };
    dialog.Matrix().Cell(2, 2)->setFocus();
    ASSERT_EQ(focused(), dialog.Matrix().Cell(2, 2));

    struct Move {
        Qt::Key key;
        int vtrack;
        int track;
    };
    const Move moves[] = {{Qt::Key_Right, 2, 3}, {Qt::Key_Down, 3, 3},  {Qt::Key_Left, 3, 2},  {Qt::Key_Up, 2, 2},
                          {Qt::Key_Right, 2, 3}, {Qt::Key_Right, 2, 4}, {Qt::Key_Right, 2, 5}, {Qt::Key_Right, 2, 6},
                          {Qt::Key_Right, 2, 7}, {Qt::Key_Right, 2, 7}, {Qt::Key_Up, 1, 7},    {Qt::Key_Up, 0, 7},
                          {Qt::Key_Up, 0, 7},    {Qt::Key_Down, 1, 7}};
    for (const Move& move : moves) {
        // Each key goes to whatever widget holds the focus after the move before it.
        QTest::keyClick(QApplication::focusWidget(), move.key);
        ASSERT_NE(focused(), nullptr);
        EXPECT_EQ(focused()->vtrack(), move.vtrack) << "after key " << move.key;
        EXPECT_EQ(focused()->track(), move.track) << "after key " << move.key;
    }
    // (row 2, track 8) is empty in song 1: space changes nothing while exporting.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(Read(dialog).selectedCells.empty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);  // (row 1, track 8) is recorded
    EXPECT_EQ(Read(dialog).selectedCells, Cells({{1, 7}, {1, 8}})) << "tracks 7–8 are linked";
    EXPECT_TRUE(Read(dialog).goEnabled);
}

// Enter presses GO wherever the focus is, once GO is enabled; Escape closes the window
// like EXIT.
TEST_F(MainDialog, EnterPressesGoWhenEnabledAndEscapeClosesLikeExit) {
    const QString root = harness.AddCard("demo", DemoCard());
    harness.settings().SetLastDrive(root);
    // Built directly so GO is counted. The window is shown and activated so that key clicks reach
    // the focused widget.
    GoRecordingDialog dialog(harness.Services());
    dialog.show();
    dialog.activateWindow();
    // Key events need an active window, so the test stops here if the window never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    dialog.Matrix().Cell(0, 0)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // With nothing selected, Return does nothing.
    EXPECT_EQ(dialog.exports, 0) << "GO is disabled without a selection";

    QTest::mouseClick(dialog.Matrix().Cell(0, 0), Qt::LeftButton);
    const std::set<int> selected = Read(dialog).selectedCells;
    ASSERT_FALSE(selected.empty());
    int expected = 0;
    // For each focus target, Return and keypad Enter each press GO, which adds two exports.
    // Neither closes the dialog, changes the selection or moves a combo box to another song.
    for (QWidget* target : std::vector<QWidget*>{dialog.Matrix().Cell(0, 0), dialog.GoButton(), dialog.SongSelector(),
                                                 dialog.DriveSelector(), &dialog}) {
        target->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        expected += 2;
        EXPECT_EQ(dialog.exports, expected) << target->metaObject()->className();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Read(dialog).selectedCells, selected);
        EXPECT_EQ(Read(dialog).currentSong, "0001: MY SONG");
    }

    // Escape from any focused cell rejects the dialog. Like EXIT, this saves the chosen drive.
    dialog.Matrix().Cell(3, 3)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The value is read back from the settings file itself, not through the harness, so what
    // reached the disk is checked.
    EXPECT_EQ(QSettings(harness.settingsFile(), QSettings::IniFormat).value("Preference/ZQWCDriveLetter").toString(),
              root);
}

// The drive is remembered even though it held no card.
TEST_F(MainDialog, ExitKeepsTheLastDriveEvenWhenItsCardCouldNotBeOpened) {
    const QString plain = harness.AddPlainFolder("plain");
    CZQWCDlg& dialog = harness.OpenShown();
    harness.ChooseDrive(plain);
    QTest::mouseClick(dialog.ExitButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    const QSettings file(harness.settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(file.value("Preference/ZQWCDriveLetter").toString(), plain);
}

// Closing before any drive is chosen still writes the key, with an empty value, instead of leaving
// it out.
TEST_F(MainDialog, NoDriveEverChosenIsKeptAsAnEmptyValue) {
    CZQWCDlg& dialog = harness.OpenShown();
    dialog.reject();
    const QSettings file(harness.settingsFile(), QSettings::IniFormat);
    EXPECT_TRUE(file.contains("Preference/ZQWCDriveLetter"));
    EXPECT_EQ(file.value("Preference/ZQWCDriveLetter").toString(), "");
}

// At start-up the stored drive is chosen with no message. Its first song opens with the model's
// link defaults.
TEST_F(MainDialog, TheLastDriveIsChosenAgainSilentlyAtStartUp) {
    const QString demo = harness.AddCard("demo", DemoCard());
    harness.settings().SetLastDrive(demo);
    CZQWCDlg& dialog = harness.Open();
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_EQ(dialog.DriveSelector()->currentText(), demo);
    const Shown shown = Read(dialog);
    EXPECT_EQ(shown.currentSong, "0001: MY SONG");
    EXPECT_EQ(shown.product, "ZQ-A10");
    EXPECT_EQ(shown.linkOn, (std::vector<bool>{false, false, true, true}));
}

// A stored drive whose card fails is still chosen at start-up. It shows the matching state but
// raises no message.
TEST_F(MainDialog, ARestoredDriveWhoseCardFailsOpensQuietlyInTheMatchingState) {
    const QString noSongs = harness.AddCard("empty", CB::Card{});
    harness.settings().SetLastDrive(noSongs);
    CZQWCDlg& dialog = harness.Open();
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_EQ(dialog.DriveSelector()->currentText(), noSongs);
    const Shown shown = Read(dialog);
    EXPECT_TRUE(shown.songSelectorEnabled);
    EXPECT_TRUE(shown.songs.isEmpty());
    EXPECT_FALSE(shown.informationEnabled);
    EXPECT_FALSE(shown.goEnabled);

    // Once the dialog is open, the same failure is reported.
    harness.ChooseDrive(noSongs);
    EXPECT_EQ(harness.messages.messages, std::vector<std::string>{"No song"});
}

// A stored drive that is not among the listed entries leaves nothing chosen and the volume with no
// drive.
TEST_F(MainDialog, AStoredDriveThatIsNotListedIsIgnored) {
    harness.AddCard("demo", DemoCard());
    harness.settings().SetLastDrive(harness.MakeFolder("gone"));
    CZQWCDlg& dialog = harness.Open();
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_EQ(dialog.DriveSelector()->currentIndex(), -1);
    EXPECT_FALSE(Read(dialog).songSelectorEnabled);
    EXPECT_FALSE(Read(dialog).goEnabled);
    EXPECT_TRUE(dialog.Volume().drive.empty());
}

// The selector lists the volumes in the order they were added, then the stored card folders that
// still exist, then the Other folder entry. The folder that vanished is dropped. Volumes and card
// folders both carry icons.
TEST_F(MainDialog, DriveSelectorListsVolumesThenCardFoldersThenOtherFolder) {
    const QString demo = harness.AddCard("demo", DemoCard());
    const QString plain = harness.AddPlainFolder("plain");
    const QString kept = harness.MakeFolder("kept");
    harness.settings().SetCardFolders({kept, harness.MakeFolder("") + "/vanished"});
    CZQWCDlg& dialog = harness.Open();
    CDriveSelector* selector = dialog.DriveSelector();
    ASSERT_EQ(selector->count(), 4);
    EXPECT_EQ(selector->itemText(0), demo);
    EXPECT_EQ(selector->itemText(1), plain);
    EXPECT_EQ(selector->itemText(2), kept);
    EXPECT_EQ(selector->itemText(3), CDriveSelector::kOtherFolderText);
    EXPECT_EQ(selector->KindAt(0), CDriveSelector::VolumeEntry);
    EXPECT_EQ(selector->KindAt(2), CDriveSelector::CardFolderEntry);
    EXPECT_EQ(selector->RootAt(1), plain);
    EXPECT_FALSE(selector->itemIcon(0).isNull());
    EXPECT_FALSE(selector->itemIcon(2).isNull());
}

// With the volumes cleared, the card can be reached only through Other folder. A folder chosen
// inside the card is led up to the card root, added as a card-folder entry, opened, and stored in
// the settings.
TEST_F(MainDialog, OtherFolderAddsTheChosenCardAndRemembersIt) {
    const QString demo = harness.AddCard("demo", DemoCard());
    harness.volumes.clear();  // a copy of a card in a folder of the user's
    CZQWCDlg& dialog = harness.Open();
    harness.folderChooser.answer = demo + "/Kyntel/Zq0";  // chosen one level too deep
    harness.ChooseOtherFolder();
    EXPECT_EQ(harness.folderChooser.asked, 1);
    CDriveSelector* selector = dialog.DriveSelector();
    ASSERT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->itemText(0), demo);
    EXPECT_EQ(selector->currentIndex(), 0);
    EXPECT_EQ(Read(dialog).currentSong, "0001: MY SONG");
    EXPECT_EQ(harness.settings().CardFolders(), QStringList{demo});

    // Choosing it again selects the entry that is there.
    harness.folderChooser.answer = demo;
    // Choosing the same root again selects the existing entry and adds no duplicate.
    harness.ChooseOtherFolder();
    EXPECT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->currentIndex(), 0);

    // The next start lists it.
    harness.Close();
    CZQWCDlg& next = harness.Open();
    EXPECT_EQ(next.DriveSelector()->FindRoot(demo), 0);
    EXPECT_EQ(next.DriveSelector()->KindAt(0), CDriveSelector::CardFolderEntry);
    EXPECT_EQ(next.DriveSelector()->currentIndex(), 0) << "it was the last drive";
}

// OpenCardFolder takes a path without asking the folder chooser. It leads the path up to its card
// root, whatever the letter case, and adds the entry as Other folder would.
TEST_F(MainDialog, AFolderGivenToTheProgramOpensLikeOtherFolder) {
    const QString demo = harness.AddCard("demo", DemoCard());
    const QString plain = harness.MakeFolder("plain");
    harness.volumes.clear();
    CZQWCDlg& dialog = harness.Open();
    CDriveSelector* selector = dialog.DriveSelector();

    // A file deep inside the card, its names in another letter case.
    dialog.OpenCardFolder(demo + "/KYNTEL/zq0/SONG0001.ZQ0/TAKE_EVT.ZQ0");
    EXPECT_EQ(harness.folderChooser.asked, 0);
    ASSERT_EQ(selector->count(), 2);
    EXPECT_EQ(selector->currentText(), demo);
    EXPECT_EQ(selector->KindAt(0), CDriveSelector::CardFolderEntry);
    EXPECT_EQ(Read(dialog).currentSong, "0001: MY SONG");
    EXPECT_EQ(harness.settings().CardFolders(), QStringList{demo});
    EXPECT_TRUE(harness.messages.messages.empty());

    // A folder without a card says so, as choosing it does.
    dialog.OpenCardFolder(plain);
    // The plain folder is added and chosen too, so the selector now holds three entries.
    EXPECT_EQ(selector->currentText(), plain);
    EXPECT_FALSE(Read(dialog).songSelectorEnabled);
    EXPECT_EQ(harness.messages.messages, std::vector<std::string>{"Not ZQ series memory card."});

    // Given again, the card's entry is chosen once more.
    dialog.OpenCardFolder(demo);
    // Giving the card again chooses its existing entry. The count stays at three: the card, the
    // plain folder and the Other folder entry.
    EXPECT_EQ(selector->count(), 3);
    EXPECT_EQ(selector->currentText(), demo);
    EXPECT_EQ(Read(dialog).currentSong, "0001: MY SONG");
}

// A folder request is opened only while no other modal window is shown and the dialog is enabled.
// Until then it stays pending. The test waits three retry periods to show that nothing changed in
// the meantime.
TEST_F(MainDialog, AFolderHandedOverWaitsUntilTheDialogIsFree) {
    const QString one = harness.AddCard("one", DemoCard());
    const QString two = harness.AddCard("two", DemoCard());
    CZQWCDlg& dialog = harness.OpenShown();
    CFolderRequests requests(dialog);
    // Waits up to 5000 ms for the pending request to be taken up and opened.
    auto waitUntilOpened = [&] { return QTest::qWaitFor([&] { return requests.Pending().isEmpty(); }, 5000); };

    // Another window of the program waits for the user (a question, a file dialog, the
    // progress of a conversion): nothing changes beneath it.
    QDialog question(&dialog);
    question.setModal(true);
    question.show();
    requests.Request(one);
    QTest::qWait(3 * CFolderRequests::kRetryWhileBusyMs);
    EXPECT_EQ(requests.Pending(), one);
    EXPECT_EQ(dialog.DriveSelector()->currentIndex(), -1);
    question.hide();
    ASSERT_TRUE(waitUntilOpened());
    EXPECT_EQ(dialog.DriveSelector()->currentText(), one);

    // While the dialog is disabled, as during a conversion, the last request waits.
    dialog.setEnabled(false);
    // Both requests are made while the dialog is disabled. Only the later one is still pending,
    // and it is the one opened once the dialog is enabled again.
    requests.Request(one + "/Kyntel");
    requests.Request(two);
    QTest::qWait(3 * CFolderRequests::kRetryWhileBusyMs);
    EXPECT_EQ(dialog.DriveSelector()->currentText(), one);
    dialog.setEnabled(true);
    ASSERT_TRUE(waitUntilOpened());
    EXPECT_EQ(dialog.DriveSelector()->currentText(), two);
    EXPECT_EQ(Read(dialog).currentSong, "0001: MY SONG");
    EXPECT_TRUE(harness.messages.messages.empty());
}

// The chooser is cancelled with an empty answer. It was started at the current drive, for card
// use. The drive, the selection and the stored card folders all stay as they were.
TEST_F(MainDialog, CancellingOtherFolderKeepsTheDriveThatWasChosen) {
    const QString demo = harness.AddCard("demo", DemoCard());
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(demo);
    harness.Click(1, 1);
    harness.folderChooser.answer.clear();
    harness.ChooseOtherFolder();
    EXPECT_EQ(harness.folderChooser.asked, 1);
    EXPECT_EQ(harness.folderChooser.lastStartFolder, demo);
    EXPECT_EQ(harness.folderChooser.lastUse, ZQWC::EFolderUse::Card);
    EXPECT_EQ(dialog.DriveSelector()->currentText(), demo);
    EXPECT_EQ(Read(dialog).selectedCells, Cells({{1, 1}})) << "nothing was chosen, nothing changes";
    EXPECT_TRUE(harness.settings().CardFolders().isEmpty());
}

// The window has a fixed size, a minimize box but no close box, and an icon. Its height is the
// menu bar, the face and the status line stacked.
TEST_F(MainDialog, TheWindowIsAFixedDialogWithoutCloseBox) {
    CZQWCDlg& dialog = harness.Open();
    EXPECT_EQ(dialog.windowTitle(), "RO Duzodo Zivi Revuzorav");
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(dialog.windowIcon().isNull());
    // Every control lies inside the face and no two of the buttons overlap.
    std::vector<QRect> buttons;
    const QWidget* face = dialog.Face();
    // The face is 330 × 265 dialog units, turned into pixels by DialogUnits.
    EXPECT_EQ(face->size(), DialogUnits::Size(330, 265)) << "the dialog's own size";
    EXPECT_EQ(dialog.height(), dialog.MenuBar()->height() + face->height() + dialog.StatusLine()->height());
    // Only buttons placed directly on the face are checked. Each is compared with every button
    // checked before it, so an overlapping pair fails once.
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        if (button->parentWidget() != face)
            continue;
        EXPECT_TRUE(face->rect().contains(button->geometry())) << button->accessibleName().toStdString();
        for (const QRect& other : buttons) {
            EXPECT_FALSE(other.intersects(button->geometry())) << button->accessibleName().toStdString();
        }
        buttons.push_back(button->geometry());
    }
    // These are pixel sizes, not dialog units: a matrix cell, a link button, a function button and
    // GO.
    EXPECT_EQ(dialog.Matrix().Cell(0)->size(), QSize(35, 28));
    EXPECT_EQ(dialog.LinkButton(0)->size(), QSize(79, 25));
    EXPECT_EQ(dialog.ExportButton()->size(), QSize(61, 45));
    EXPECT_EQ(dialog.GoButton()->size(), QSize(61, 25));
}

}  // namespace
