// The song overview window on the offscreen platform, on cards with real audio: the
// peaks computed on a worker while the window is busy, lanes and the axis under the
// mouse, zoom, the play control with and without an audio output and when playing ends,
// and the window opened from the main dialog, whose matrix follows a lane's click under
// its own rules.
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "convert/ConvertFixture.h"
#include "ui/CellPlayback.h"
#include "ui/PictureButton.h"
#include "ui/SongOverviewWindow.h"
#include "ui/StereoLinkButton.h"
#include "ui/TimelineView.h"

using namespace ZQWC;
using namespace zquitest;

namespace {

namespace CB = ZQLib::ZQ::CardBuilder;

// Song 1 (ZQ-A10, 44.1 kHz, MT1) with takes in cells 1/1, 2/1 (from block 1000) and 3/2;
// song 2 (ZQ-D40) with one take in cell 2/1.
CB::Card AudioCard() {
    // Song 1 is built from one encoded take appended once; all three of its events point at the
    // same cluster, so the cells share one take and differ only in where they start and how many
    // blocks they cover.
    CB::Song one;
    one.number = 1;
    one.name = "WITH AUDIO";
    one.takeData.clear();
    // The result's blocks are what AppendTake stores; the cluster it returns is what each
    // MakeEvent below must reference for its cell to have audio.
    const zqtest::EncodedTake take = zqtest::EncodeTake(zqtest::Tones(6000, 2), 8);
    const uint32_t cluster = CB::AppendTake(one.takeData, take.blocks, 8);
    one.events = {CB::MakeEvent(0, 0, 0, 6000, cluster), CB::MakeEvent(1, 0, 1000, 5000, cluster),
                  CB::MakeEvent(2, 1, 0, 3000, cluster)};
    // Song 2 starts as a copy of song 1, so it keeps the same take data and cluster; only its
    // number, name, model and events are replaced.
    CB::Song two = one;
    two.number = 2;
    two.name = "FOUR";
    two.modelName = "ZQ-D40";
    two.events = {CB::MakeEvent(1, 0, 0, 6000, cluster)};
    CB::Card card;
    card.songs = {one, two};
    return card;
}

// The two audio checks a window can be given: a non-empty message means no output, and that
// message becomes the play control's tip; an empty string means an output exists.
std::string NoOutput() { return "No audio output is available on this computer."; }
std::string AnOutput() { return {}; }

// Returns at once when no computation is pending; otherwise it waits for OverviewReady, bounded at
// 30 s so a stuck worker fails the test instead of hanging it.
bool WaitReady(CSongOverviewWindow& window) {
    if (!window.IsBusy()) {
        return true;
    }
    QSignalSpy ready(&window, &CSongOverviewWindow::OverviewReady);
    return ready.wait(30000);
}

class OverviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override { root = harness.AddCard("card", AudioCard()); }

    // The first callback gives the same answer, `linked`, for any track it is asked about, so with
    // true every cell is part of a linked pair. The fixed size keeps lane and axis geometry stable
    // between runs.
    std::unique_ptr<CSongOverviewWindow> Make(CAudioOutputCheck check, bool linked = false) {
        auto window = std::make_unique<CSongOverviewWindow>([linked](int) { return linked; }, std::move(check));
        window->resize(700, 300);
        window->show();
        return window;
    }

    DialogHarness harness;
    QString root;
};

// Right after ShowSong the window is busy and has no overview; the peaks only appear once the
// worker reports ready.
TEST_F(OverviewWindowTest, ComputesThePeaksOnAWorkerAndShowsOneLanePerRecordedCell) {
    auto window = Make(NoOutput);
    window->ShowSong(root, 1, QStringLiteral("0001: WITH AUDIO"));
    EXPECT_TRUE(window->IsBusy());
    EXPECT_EQ(window->Timeline()->Overview(), nullptr);
    ASSERT_TRUE(WaitReady(*window));
    EXPECT_FALSE(window->IsBusy());
    EXPECT_TRUE(window->LastProblem().isEmpty());
    const ZQApp::CSongOverview* overview = window->Timeline()->Overview();
    ASSERT_NE(overview, nullptr);
    ASSERT_EQ(overview->cells.size(), 3u);
    // The span is the longest cell's reach: cell 1/1 covers blocks 0 to 6000, which also covers
    // 2/1 (from 1000) and 3/2.
    EXPECT_EQ(overview->spanBlocks, 6000u);
    EXPECT_GT(overview->columns, 0);
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("WITH AUDIO")));
    for (const ZQApp::COverviewCell& cell : overview->cells) {
        EXPECT_FALSE(window->Timeline()->LaneRect(cell.cell).isEmpty());
    }
    // Shown again unchanged: kept, no second computation.
    window->ShowSong(root, 1, QStringLiteral("0001: WITH AUDIO"));
    ASSERT_TRUE(WaitReady(*window));
    EXPECT_EQ(window->Timeline()->Overview(), overview);
    // Another song.
    window->ShowSong(root, 2, QStringLiteral("0002: FOUR"));
    ASSERT_TRUE(WaitReady(*window));
    ASSERT_NE(window->Timeline()->Overview(), nullptr);
    EXPECT_EQ(window->Timeline()->Overview()->cells.size(), 1u);
}

// The play control stays disabled even with a cell selected, because the check's message wins; its
// tip repeats that message exactly.
TEST_F(OverviewWindowTest, WithoutAnAudioOutputThePlayControlIsDisabledAndSaysWhy) {
    auto window = Make(NoOutput);
    window->ShowSong(root, 1, QString());
    ASSERT_TRUE(WaitReady(*window));
    window->SelectCell({0, 0});
    EXPECT_FALSE(window->PlayButton()->isEnabled());
    EXPECT_EQ(window->PlayButton()->toolTip(), QStringLiteral("No audio output is available on this computer."));
    // The rest works on: lanes, the axis and zoom.
    QTest::mouseClick(window->Timeline(), Qt::LeftButton, {}, window->Timeline()->LaneRect({1, 0}).center());
    EXPECT_EQ(window->Timeline()->SelectedCell(), std::optional<ZQApp::CCell>(ZQApp::CCell{1, 0}));
    window->ZoomInButton()->click();
    EXPECT_EQ(window->Timeline()->Zoom(), 2);
}

// With an output the play control is still disabled until a lane click chooses a cell.
TEST_F(OverviewWindowTest, ALaneClickChoosesTheCellToPlayAndTheAxisWhereFrom) {
    auto window = Make(AnOutput);
    window->ShowSong(root, 1, QString());
    ASSERT_TRUE(WaitReady(*window));
    EXPECT_FALSE(window->PlayButton()->isEnabled());  // no cell chosen yet
    QSignalSpy chosen(window.get(), &CSongOverviewWindow::CellChosen);
    CTimelineView* timeline = window->Timeline();
    QTest::mouseClick(timeline, Qt::LeftButton, {}, timeline->LaneRect({2, 1}).center());
    ASSERT_EQ(chosen.count(), 1);
    // CellChosen carries the cell's Index, not its track and v-track.
    EXPECT_EQ(chosen.at(0).at(0).toInt(), ZQApp::CCell({2, 1}).Index());
    EXPECT_TRUE(window->PlayButton()->isEnabled());
    EXPECT_EQ(window->PlayTarget(), ZQApp::CCellOrPair::Single(ZQApp::CCell{2, 1}));
    // The tip names the cell 1-based: cell {2, 1} shows as 3/2.
    EXPECT_TRUE(window->PlayButton()->toolTip().contains(QStringLiteral("3/2")));
    // The gap between two lanes chooses nothing.
    const QRect lane = timeline->LaneRect({0, 0});
    // Two pixels below a lane's bottom edge falls in the gap before the next lane, so no cell is
    // chosen and the count stays at 1.
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(lane.center().x(), lane.bottom() + 2));
    EXPECT_EQ(chosen.count(), 1);

    // The axis: the block under the pointer.
    const int x = static_cast<int>(timeline->XOfBlock(3000));
    // A click in the axis band at the x of block 3000 moves the start there. The tolerance is two
    // pixels' worth of blocks: with a width of 600, 6000 / 600 × 2 = 20 blocks.
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(x, CTimelineView::kAxisHeight / 2));
    EXPECT_NEAR(double(timeline->StartBlock()), 3000.0, 6000.0 / timeline->width() * 2);
    EXPECT_EQ(chosen.count(), 1);
}

TEST_F(OverviewWindowTest, ACellOfALinkedPairPlaysThePair) {
    auto window = Make(AnOutput, true);
    window->ShowSong(root, 1, QString());
    ASSERT_TRUE(WaitReady(*window));
    window->SelectCell({1, 0});
    EXPECT_EQ(window->PlayTarget(), ZQApp::CCellOrPair::PairOf({0, 0}));
}

// At the fitted zoom of 1 the timeline fits the viewport, so zooming out is disabled. Two clicks
// give 4, so each click doubles the zoom.
TEST_F(OverviewWindowTest, ZoomGoesFromTheWholeSongToOnePeakColumnAPixel) {
    auto window = Make(NoOutput);
    window->ShowSong(root, 1, QString());
    ASSERT_TRUE(WaitReady(*window));
    CTimelineView* timeline = window->Timeline();
    const int fitted = timeline->width();
    EXPECT_LE(fitted, window->ScrollArea()->viewport()->width());
    EXPECT_FALSE(window->ZoomOutButton()->isEnabled());
    window->ZoomInButton()->click();
    window->ZoomInButton()->click();
    EXPECT_EQ(timeline->Zoom(), 4);
    EXPECT_GT(timeline->width(), 3 * fitted);
    EXPECT_TRUE(window->ZoomOutButton()->isEnabled());
    // Ctrl and the wheel zoom too; the wheel alone does not.
    QWheelEvent plain(QPointF(100, 50), timeline->mapToGlobal(QPointF(100, 50)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(timeline, &plain);
    EXPECT_EQ(timeline->Zoom(), 4);
    // A negative Ctrl wheel step divides by 1.25: 4 becomes 3.2.
    QWheelEvent zoomOut(QPointF(100, 50), timeline->mapToGlobal(QPointF(100, 50)), {}, QPoint(0, -120), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(timeline, &zoomOut);
    EXPECT_DOUBLE_EQ(timeline->Zoom(), 4 / 1.25);
    // Twenty more clicks go far past the limit, so the zoom is clamped at MaxZoom and zooming in
    // is disabled.
    for (int i = 0; i < 20; ++i) {
        window->ZoomInButton()->click();
    }
    EXPECT_EQ(timeline->Zoom(), timeline->MaxZoom());
    EXPECT_FALSE(window->ZoomInButton()->isEnabled());
}

TEST_F(OverviewWindowTest, TakeDataThatCannotBeReadIsSaidAndTheOtherLanesShown) {
    // Cutting the take data to 1000 bytes leaves cell 1/1 unreadable; the window reports that cell
    // and still shows the others.
    std::filesystem::resize_file(root.toStdString() + "/Kyntel/Zq0/SONG0001.ZQ0/TAKE_DAT.ZQ0", 1000);
    auto window = Make(NoOutput);
    window->ShowSong(root, 1, QString());
    ASSERT_TRUE(WaitReady(*window));
    EXPECT_TRUE(window->LastProblem().contains(QStringLiteral("cell 1/1")));
    EXPECT_EQ(window->StatusLabel()->text(), window->LastProblem());
}

// What the audio output's state means for playing, on real players of the card: the end
// once the output stops, or once it runs dry with the cell played to its end or its take
// data failing; running dry with more to play is an underrun, after which it plays on.
TEST_F(OverviewWindowTest, PlayingEndsAtTheCellsEndOrAFailureNotAtAnUnderrun) {
    const std::string card = root.toStdString();
    const ZQApp::CCellOrPair cell = ZQApp::CCellOrPair::Single({0, 0});
    // One buffer of 4096 samples is used by every read; readToTheEnd reads until Read returns 0.
    std::vector<int16_t> samples(4096);
    const auto readToTheEnd = [&samples](ZQApp::CCellPlayer& player) {
        while (player.Read(samples.data(), samples.size()) > 0) {
        }
    };
    ZQApp::CCellPlayer playing;
    ASSERT_TRUE(playing.Open(card, 1, cell, 0).Succeeded());
    // A full buffer from a fresh player means there is still audio left, which is the underrun
    // case below.
    ASSERT_EQ(playing.Read(samples.data(), samples.size()), samples.size());
    ZQApp::CCellPlayer ended;
    ASSERT_TRUE(ended.Open(card, 1, cell, 0).Succeeded());
    readToTheEnd(ended);
    ASSERT_FALSE(ended.Failed());
    ZQApp::CCellPlayer startedPastTheEnd;
    // Opened at block 100000, far past the 6000-block span, so there is nothing to play from the
    // start.
    ASSERT_TRUE(startedPastTheEnd.Open(card, 1, cell, 100000).Succeeded());
    // The truncation must come after the first three players are opened and read, so that only the
    // player opened after it fails.
    std::filesystem::resize_file(card + "/Kyntel/Zq0/SONG0001.ZQ0/TAKE_DAT.ZQ0", 1000);
    ZQApp::CCellPlayer failed;
    ASSERT_TRUE(failed.Open(card, 1, cell, 0).Succeeded());
    readToTheEnd(failed);
    ASSERT_TRUE(failed.Failed());

    // The Case holds references, so the players above must outlive the table.
    struct Case {
        const char* name;
        const ZQApp::CCellPlayer& player;
        bool idleEnds;
    };
    const Case cases[] = {
        {"with more to play", playing, false},
        {"played to the end", ended, true},
        {"started past the end", startedPastTheEnd, true},
        {"failed to read", failed, true},
    };
    // Idle ends playing only when nothing more can come; Stopped always ends it; Active and
    // Suspended never do, whatever the player holds.
    for (const Case& c : cases) {
        EXPECT_EQ(PlaybackOver(QAudio::IdleState, c.player), c.idleEnds) << c.name;
        EXPECT_TRUE(PlaybackOver(QAudio::StoppedState, c.player)) << c.name;
        EXPECT_FALSE(PlaybackOver(QAudio::ActiveState, c.player)) << c.name << ": what the output holds is heard";
        EXPECT_FALSE(PlaybackOver(QAudio::SuspendedState, c.player)) << c.name;
    }
}

// With no root and no song number, no worker is started and the window shows its empty status at
// once.
TEST_F(OverviewWindowTest, WithoutASongTheWindowSaysSo) {
    auto window = Make(NoOutput);
    window->ShowSong(QString(), std::nullopt, QString());
    EXPECT_FALSE(window->IsBusy());
    EXPECT_EQ(window->Timeline()->Overview(), nullptr);
    EXPECT_EQ(window->StatusLabel()->text(), QStringLiteral("No song is loaded."));
}

// Destroying a busy window must cancel the worker and wait for it; the test passes if the reset
// returns without a hang or a crash.
TEST_F(OverviewWindowTest, ClosingWhileBusyStopsTheWorker) {
    auto window = Make(NoOutput);
    window->ShowSong(root, 1, QString());
    window.reset();  // cancels and waits; nothing is left running
}

// The window from the main dialog.
class OverviewFromDialogTest : public ::testing::Test {
protected:
    // Setting the last drive to this card makes the opened dialog load it, which each test checks
    // with SongLoaded.
    void SetUp() override {
        root = harness.AddCard("card", AudioCard());
        harness.settings().SetLastDrive(root);
    }
    DialogHarness harness;
    QString root;
};

TEST_F(OverviewFromDialogTest, TheButtonOpensTheCurrentSongAndALaneSelectsItsCell) {
    // The overview window is created only when first asked for, so it is null until the action is
    // triggered.
    CZQWCDlg& dialog = harness.OpenShown();
    ASSERT_TRUE(dialog.Logic().SongLoaded());
    EXPECT_EQ(dialog.OverviewWindow(), nullptr);
    dialog.SongOverviewAction()->trigger();
    CSongOverviewWindow* window = dialog.OverviewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(WaitReady(*window));
    ASSERT_NE(window->Timeline()->Overview(), nullptr);
    EXPECT_EQ(window->Timeline()->Overview()->song, 1);

    // A lane's click selects its cell as a click on the cell does, and only selects.
    CTimelineView* timeline = window->Timeline();
    QTest::mouseClick(timeline, Qt::LeftButton, {}, timeline->LaneRect({2, 1}).center());
    EXPECT_TRUE(dialog.Logic().Matrix().Cell(ZQApp::CCell{2, 1}.Index()).selected);
    EXPECT_TRUE(dialog.GoButton()->isEnabled());
    EXPECT_EQ(dialog.Volume().selectedCells, (std::vector<uint8_t>{ZQApp::CCell{2, 1}.Index()}));
    // A second click on the same lane keeps the cell selected instead of clearing it.
    QTest::mouseClick(timeline, Qt::LeftButton, {}, timeline->LaneRect({2, 1}).center());
    EXPECT_TRUE(dialog.Logic().Matrix().Cell(ZQApp::CCell{2, 1}.Index()).selected);
    // With tracks 1-2 linked, a cell of the pair brings its partner along.
    dialog.LinkButton(0)->click();
    QTest::mouseClick(timeline, Qt::LeftButton, {}, timeline->LaneRect({1, 0}).center());
    EXPECT_EQ(
        dialog.Volume().selectedCells,
        (std::vector<uint8_t>{ZQApp::CCell{0, 0}.Index(), ZQApp::CCell{1, 0}.Index(), ZQApp::CCell{2, 1}.Index()}));
    EXPECT_EQ(window->PlayTarget(), ZQApp::CCellOrPair::PairOf({0, 0}));

    // Another song in the dialog: the overview follows.
    harness.ChooseSong(2);
    ASSERT_TRUE(WaitReady(*window));
    ASSERT_NE(window->Timeline()->Overview(), nullptr);
    EXPECT_EQ(window->Timeline()->Overview()->song, 2);
    // The window menu opens it as well.
    window->close();
    dialog.OnSongOverview();
    EXPECT_TRUE(window->isVisible());
}

// A card taken away while the overview is open: the window shows no song, as with no card.
TEST_F(OverviewFromDialogTest, ACardGoneLeavesTheOverviewWithoutASong) {
    CZQWCDlg& dialog = harness.OpenShown();
    ASSERT_TRUE(dialog.Logic().SongLoaded());
    dialog.SongOverviewAction()->trigger();
    CSongOverviewWindow* window = dialog.OverviewWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(WaitReady(*window));
    ASSERT_NE(window->Timeline()->Overview(), nullptr);
    ASSERT_NE(window->windowTitle(), CSongOverviewWindow::kTitle);

    // Removing the card's folder must reach the dialog, which disables its song selector. The
    // window then drops its overview and returns to kTitle and the no-song status.
    std::filesystem::remove_all(root.toStdString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.SongSelector()->isEnabled(); }, 5000));
    EXPECT_FALSE(window->IsBusy());
    EXPECT_EQ(window->Timeline()->Overview(), nullptr);
    EXPECT_EQ(window->windowTitle(), CSongOverviewWindow::kTitle);
    EXPECT_EQ(window->StatusLabel()->text(), QStringLiteral("No song is loaded."));
    EXPECT_EQ(dialog.Matrix().Cell(0, 0)->toolTip(), QString()) << "nor in the cells' tips";
    window->close();
}

TEST_F(OverviewFromDialogTest, TheCellsTooltipsTellLengthTakesAndEvents) {
    // Cell(row, column) takes the v-track first: Cell(1, 2) is track 3, v-track 2.
    CZQWCDlg& dialog = harness.Open();
    ASSERT_TRUE(dialog.Logic().SongLoaded());
    // 6000 blocks at 44.1 kHz: 2.18 s.
    EXPECT_EQ(dialog.Matrix().Cell(0, 0)->toolTip(),
              QStringLiteral("Track 1, V-track 1\nLength 0:02.2\n1 take, 1 event"));
    // Cell 3/2 covers 3000 blocks, half of cell 1/1's, so its length is half as long: 1.1 s.
    EXPECT_EQ(dialog.Matrix().Cell(1, 2)->toolTip(),
              QStringLiteral("Track 3, V-track 2\nLength 0:01.1\n1 take, 1 event"));
    EXPECT_EQ(dialog.Matrix().Cell(0, 4)->toolTip(), QStringLiteral("Track 5, V-track 1\nNot recorded"));
    harness.ChooseSong(2);
    // Song 2 is a ZQ-D40, and its tip says track 5 is not on that recorder rather than not
    // recorded.
    EXPECT_EQ(dialog.Matrix().Cell(0, 4)->toolTip(), QStringLiteral("Track 5, V-track 1\nNot on this recorder"));
}

TEST_F(OverviewFromDialogTest, TheAudioCheckComesFromTheServices) {
    harness.Open();
    // This dialog is built from the harness's services with only the audio check replaced, so the
    // tip shows that the overview window gets its check from the services.
    ZQWC::CMainDialogServices services = harness.Services();
    services.audioOutputProblem = [] { return std::string("No sound here."); };
    CZQWCDlg dialog(services);
    dialog.OnSongOverview();
    ASSERT_NE(dialog.OverviewWindow(), nullptr);
    EXPECT_FALSE(dialog.OverviewWindow()->PlayButton()->isEnabled());
    EXPECT_EQ(dialog.OverviewWindow()->PlayButton()->toolTip(), QStringLiteral("No sound here."));
    dialog.OverviewWindow()->close();
}

}  // namespace
