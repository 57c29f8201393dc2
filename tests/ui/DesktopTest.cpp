// What the main window offers around the dialog's own controls: the menu bar and its
// shortcuts, the import encoder setting, the status line, drops on the cells and drags
// out of them, a card that goes away or a volume that comes, tooltips and the keyboard.
// On real cards, through the test services; drags and drops through their events.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ConversionCards.h"
#include "UiTestSupport.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"
#include "ui/DriveSelector.h"
#include "ui/FunctionButton.h"
#include "ui/MessageBoxSink.h"
#include "ui/MountWatcher.h"
#include "ui/PictureButton.h"
#include "ui/StatusLine.h"
#include "ui/StereoLinkButton.h"
#include "wavefile/WaveFileInfo.h"

using namespace ZQWC;
using namespace zquitest;

namespace {

namespace fs = std::filesystem;

// The main dialog with the imports it was asked for recorded instead of run.
class ImportRecordingDialog : public CZQWCDlg {
public:
    using CZQWCDlg::CZQWCDlg;
    // Keeps the file and the volume's selected cells at the moment of the call instead of
    // importing. A drop's target can then be checked without writing to the card.
    void RunImportOf(const QString& file) override {
        files << file;
        targets.push_back(Volume().selectedCells);
    }
    QStringList files;
    // One entry per import asked for, in the card's cell numbers, in the same form that CardCells
    // builds.
    std::vector<std::vector<uint8_t>> targets;
};

// Each test gets a harness with an `out` folder that the file dialogs start in. Folders asked to
// be opened and drags handed to the desktop are recorded here instead of passed on.
class Desktop : public ::testing::Test {
protected:
    // `harness` is declared before `out`, so it is built first and MakeFolder can be called in the
    // initializer list.
    Desktop() : out(fs::path(harness.MakeFolder("out").toStdString())) {
        harness.settings().SetFileDialogPreferences({QString::fromStdString(out.string()), QString(), 1});
        harness.openFolder = [this](const QString& folder) { openedFolders << folder; };
        // The drag's data is owned here; each reset frees the previous drag's data.
        harness.dragFiles = [this](QWidget*, QMimeData* data) {
            dragged.reset(data);
            ++drags;
        };
    }
    // Adds the card as "card" and makes it the last drive, so the dialog opens on it. Tests that
    // send keys or measure geometry pass `shown`.
    CZQWCDlg& OpenOn(const CB::Card& card, bool shown = false) {
        root = fs::path(harness.AddCard("card", card).toStdString());
        harness.settings().SetLastDrive(QString::fromStdString(root.string()));
        CZQWCDlg& dialog = shown ? harness.OpenShown() : harness.Open();
        EXPECT_TRUE(dialog.Logic().SongLoaded());
        return dialog;
    }
    // One and a bit seconds of tones, mono.
    fs::path WriteWave(const std::string& name) {
        // Returns the path so callers can build drop URLs from it.
        zqtest::WriteWav(out / name, 1, 44100, zqtest::Tones(2800, 3));
        return out / name;
    }
    void Go() { harness.dialog().GoButton()->click(); }
    // The open dialog then starts without the name chosen last, which typing the same
    // name again would add to rather than replace.
    void ForgetChosenFile() {
        harness.settings().SetFileDialogPreferences({QString::fromStdString(out.string()), QString(), 1});
    }
    // Row and track count from 1; the matrix's cells count from 0.
    bool Recorded(int row, int track) { return harness.dialog().Matrix().Cell(row - 1, track - 1)->recorded(); }
    QString Status() { return harness.dialog().StatusLine()->MessageText(); }

    DialogHarness harness;
    fs::path out;
    fs::path root;
    QStringList openedFolders;
    std::unique_ptr<QMimeData> dragged;
    int drags = 0;
};

// ---------------------------------------------------------------------------------
// Menu bar and shortcuts.

QStringList MenuTitles(const QMenuBar& bar) {
    // The bar's top-level entries, with their & mnemonics as set.
    QStringList titles;
    for (const QAction* action : bar.actions()) {
        titles << action->text();
    }
    return titles;
}

TEST_F(Desktop, TheMenuBarHoldsFileEditViewAndHelpWithTheirShortcuts) {
    CZQWCDlg& dialog = harness.Open();
    EXPECT_EQ(MenuTitles(*dialog.MenuBar()), (QStringList{"&File", "&Edit", "&View", "&Help"}));
    // An empty key sequence means no shortcut: its string is empty, the same as that of an action
    // without one.
    struct Entry {
        QAction* action;
        QString text;
        QKeySequence shortcut;
    };
    const Entry entries[] = {
        {dialog.OpenCardFolderAction(), "&Open Card Folder\u2026", QKeySequence("Ctrl+O")},
        {dialog.RecentMenu()->menuAction(), "Open &Recent", {}},
        {dialog.ExportSelectedAction(), "&Export Selected\u2026", QKeySequence("Ctrl+E")},
        {dialog.ImportAction(), "&Import\u2026", QKeySequence("Ctrl+I")},
        {dialog.BackUpCardAction(), "&Back Up Whole Card\u2026", {}},
        {dialog.QuitAction(), "&Quit", QKeySequence("Ctrl+Q")},
        {dialog.SelectAllRecordedAction(), "Select &All Recorded", QKeySequence("Ctrl+A")},
        {dialog.ClearSelectionAction(), "&Clear Selection", QKeySequence("Ctrl+Shift+A")},
        {dialog.BestEncoderAction(), "Import With &Best Encoder", {}},
        {dialog.SongOverviewAction(), "Song &Overview", {}},
        {dialog.AboutAction(), "&About RO Duzodo Zivi Revuzorav", {}},
    };
    for (const Entry& entry : entries) {
        // ASSERT is used because the checks below would dereference a missing action.
        ASSERT_NE(entry.action, nullptr) << entry.text.toStdString();
        EXPECT_EQ(entry.action->text(), entry.text);
        EXPECT_EQ(entry.action->shortcut().toString(), entry.shortcut.toString()) << entry.text.toStdString();
    }
    // The window menu keeps its own About entry.
    bool windowMenuAbout = false;
    // The window menu is a separate menu; any entry in it that matches the About text passes.
    for (const QAction* action : dialog.WindowMenu()->actions()) {
        windowMenuAbout |= action->text() == CZQWCDlg::kAboutEntryText;
    }
    EXPECT_TRUE(windowMenuAbout);
}

TEST_F(Desktop, ShortcutsSelectClearExportImportAndQuit) {
    CZQWCDlg& dialog = OpenOn(DemoCard(), true);
    // Counts the selection held by the dialog's logic.
    auto selected = [&dialog] { return dialog.Logic().Matrix().Selection().Count(); };
    EXPECT_FALSE(dialog.ExportSelectedAction()->isEnabled()) << "nothing selected";
    EXPECT_FALSE(dialog.ClearSelectionAction()->isEnabled());

    // Ctrl+A selects every recorded cell: the logic's count matches the volume's selected cells,
    // and Export Selected becomes enabled.
    QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(), static_cast<int>(dialog.Volume().selectedCells.size()));
    EXPECT_GT(selected(), 0) << "every recorded cell of song 1";
    EXPECT_TRUE(dialog.ExportSelectedAction()->isEnabled());
    EXPECT_FALSE(dialog.ImportAction()->isEnabled()) << "not in import mode";

    // No file is queued for the dialog; only the fact that it was shown is counted.
    QTest::keyClick(&dialog, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(harness.fileDialogs.shown, 1) << "the export asks for its file";

    // Ctrl+Shift+A empties the selection. That disables GO and leaves Ctrl+E without effect.
    QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selected(), 0);
    EXPECT_FALSE(dialog.GoButton()->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(harness.fileDialogs.shown, 1) << "no export without a selection";

    // In import mode Ctrl+A selects nothing. A click on cell 1/1 gives the import its target and
    // enables Import.
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(), 0) << "Select All Recorded is for exports";
    harness.Click(1, 1);
    EXPECT_TRUE(dialog.ImportAction()->isEnabled());
    QTest::keyClick(&dialog, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(harness.fileDialogs.shown, 2) << "the import asks for its file";

    // Quit hides the window and writes the card's root as the last drive into the INI settings
    // file.
    QTest::keyClick(&dialog, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QSettings(harness.settingsFile(), QSettings::IniFormat).value("Preference/ZQWCDriveLetter").toString(),
              QString::fromStdString(root.string()))
        << "Quit keeps the last drive as EXIT does";
}

TEST_F(Desktop, OpenCardFolderAsksForAFolderAndOpenRecentOpensACardAgain) {
    // Two cards: the folder chooser answers with `other`, then `demo` is chosen by drive, so the
    // recent list holds demo first.
    const QString demo = harness.AddCard("demo", DemoCard());
    const QString other = harness.AddCard("other", AudioCard({{1, 1}}));
    CZQWCDlg& dialog = harness.Open();
    harness.folderChooser.answer = other;
    dialog.OpenCardFolderAction()->trigger();
    EXPECT_EQ(harness.folderChooser.asked, 1);
    EXPECT_EQ(dialog.SongSelector()->currentText(), "0001: CONVERT");
    harness.ChooseDrive(demo);
    EXPECT_EQ(harness.settings().RecentCards(), (QStringList{demo, other})) << "most recent first";

    QMenu* recent = dialog.RecentMenu();
    // The menu is filled when it is about to show, so the signal is raised by hand before its
    // entries are read.
    Q_EMIT recent->aboutToShow();
    ASSERT_GE(recent->actions().size(), 2);
    // Entry 1 is `other`, the older of the two. Triggering it selects that card's drive and loads
    // its song.
    QAction* otherEntry = recent->actions().at(1);
    EXPECT_EQ(otherEntry->text(), other);
    otherEntry->trigger();
    EXPECT_EQ(dialog.DriveSelector()->currentText(), other);
    EXPECT_EQ(dialog.SongSelector()->currentText(), "0001: CONVERT");

    // A card no longer in its place is listed, but cannot be chosen.
    fs::remove_all(demo.toStdString());
    // The list is rebuilt after the folder is removed; the demo entry is kept but disabled.
    Q_EMIT recent->aboutToShow();
    for (QAction* entry : recent->actions()) {
        if (entry->text() == demo) {
            EXPECT_FALSE(entry->isEnabled());
        }
    }
    // The last entry is Clear Menu, which empties the stored list.
    recent->actions().back()->trigger();  // Clear Menu
    EXPECT_TRUE(harness.settings().RecentCards().isEmpty());
}

// ---------------------------------------------------------------------------------
// The import encoder.

double SquaredError(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
    // Sums squared sample differences over the shorter of the two lengths, so a longer read-back
    // never indexes past the original.
    double sum = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    return sum;
}

// Imports the same tones into track 1 with the standard encoder and into track 2 with the best
// one. It then exports both and compares each with the source.
TEST_F(Desktop, TheBestEncoderIsRememberedAndImportsCloserToTheSource) {
    CZQWCDlg& dialog = OpenOn(AudioCard({}));
    EXPECT_FALSE(dialog.BestEncoderAction()->isChecked());
    WriteWave("in.wav");
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);

    // Track 1 with the standard encoder, track 2 with the best.
    harness.Click(1, 1);
    harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    Go();
    // Triggering the checkable action turns Best on and stores it in the settings at once.
    dialog.BestEncoderAction()->trigger();
    EXPECT_EQ(harness.settings().ImportQuality(), ZQLib::ZQ::EEncoderQuality::Best);
    harness.Click(1, 2);
    ASSERT_TRUE(dialog.GoButton()->isEnabled()) << dialog.Logic().Matrix().Selection().Count();
    // Without this, the open dialog would start from the name chosen before.
    ForgetChosenFile();
    harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    Go();
    // The stream argument reads front() only when the assertion fails, that is, when a message
    // exists.
    ASSERT_TRUE(harness.messages.messages.empty()) << harness.messages.messages.front();
    ASSERT_TRUE(Recorded(1, 1) && Recorded(1, 2)) << Status().toStdString();

    QTest::mouseClick(dialog.ExportButton(), Qt::LeftButton);
    harness.Click(1, 1);
    harness.Click(1, 2);
    ForgetChosenFile();
    harness.fileDialogs.answers.push_back(ChooseFile("back.wav"));
    Go();
    const std::vector<int16_t> original = zqtest::Tones(2800, 3);
    // Outputs are named `_track_row`: back_01_01 is track 1 and back_02_01 is track 2.
    const double standard = SquaredError(original, zqtest::ReadOurWav(out / "back_01_01.wav").samples);
    const double best = SquaredError(original, zqtest::ReadOurWav(out / "back_02_01.wav").samples);
    EXPECT_LT(best, standard);

    // Kept in the settings file: a new window starts with it.
    CZQWCDlg& again = harness.Open();
    EXPECT_TRUE(again.BestEncoderAction()->isChecked());
    again.BestEncoderAction()->trigger();
    EXPECT_EQ(QSettings(harness.settingsFile(), QSettings::IniFormat).value("Preference/ImportQuality").toString(),
              "standard");
}

// ---------------------------------------------------------------------------------
// The status line.

TEST_F(Desktop, AnExportSaysWhatItWroteWithALinkToTheFolder) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}, {1, 2}, {2, 1}}));
    // Selects the three recorded cells; GO then exports them under the queued name.
    dialog.SelectAllRecordedAction()->trigger();
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    Go();
    // The message gives the count and the folder. The folder part is a link with the target
    // "folder", and activating it goes to the harness's openFolder.
    EXPECT_EQ(Status(), QString::fromStdString("Exported 3 files to " + out.string()));
    EXPECT_EQ(dialog.StatusLine()->MessageFolder(), QString::fromStdString(out.string()));
    Q_EMIT dialog.StatusLine()->MessageLabel()->linkActivated(QStringLiteral("folder"));
    EXPECT_EQ(openedFolders, QStringList{QString::fromStdString(out.string())});

    // Asked again, the user keeps the first file.
    harness.messages.answers = {false};
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    Go();
    EXPECT_EQ(Status(), QString::fromStdString("Exported 2 files to " + out.string() + " (1 skipped)"));
}

TEST_F(Desktop, ACancelledExportNamesThePartialFileItKept) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}, {1, 2}}));
    dialog.SelectAllRecordedAction()->trigger();
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    // Cancels the first output's progress as soon as it shows.
    QTimer cancel;
    // A zero interval fires on every pass of an event loop, including the progress dialog's own,
    // until the window appears.
    cancel.setInterval(0);
    QObject::connect(&cancel, &QTimer::timeout, [&cancel] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Only the first output's progress window is matched. Every button in it is clicked,
            // which cancels it, and then the timer stops.
            if (window->isVisible() && window->windowTitle() == "take_01_01.wav exporting...") {
                for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
                    button->click();
                }
                cancel.stop();
            }
        }
    });
    cancel.start();
    Go();
    // The cancelled output's partial file is kept and counted among the 2.
    EXPECT_EQ(Status(), QString::fromStdString("Exported 2 files to " + out.string() +
                                               " (take_01_01.wav cancelled, the part written is kept)"));
}

TEST_F(Desktop, AnImportSaysIntoWhichCellsAndAsWhichTake) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    WriteWave("t.wav");
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    // Row 3 of track 5; the status writes track/row, so 5/3.
    harness.Click(3, 5);
    harness.fileDialogs.answers.push_back(ChooseFile("t.wav"));
    Go();
    EXPECT_EQ(Status().toStdString(), "Imported t.wav into 5/3 as take 2") << "the card's take 1 is in cell 1/1";
    // The next row of the same track gets the next take number, 3.
    harness.Click(4, 5);
    ForgetChosenFile();
    harness.fileDialogs.answers.push_back(ChooseFile("t.wav"));
    Go();
    EXPECT_EQ(Status().toStdString(), "Imported t.wav into 5/4 as take 3");
}

// A message is about the card it was said on: another card, or a card gone, ends it.
TEST_F(Desktop, AMessageEndsWhenAnotherCardIsOpened) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    const QString first = QString::fromStdString(root.string());
    const QString second = harness.AddCard("second", AudioCard({{1, 1}}));
    WriteWave("t.wav");
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 5);
    harness.fileDialogs.answers.push_back(ChooseFile("t.wav"));
    Go();
    ASSERT_TRUE(Status().startsWith("Imported t.wav")) << Status().toStdString();

    // Opening the second card clears the import's message, and the card's state shows its free
    // space.
    dialog.OpenCardFolder(second);
    EXPECT_EQ(Status(), "") << "the import was on the other card";
    EXPECT_TRUE(dialog.StatusLine()->CardState().endsWith(" free"));

    fs::remove_all(second.toStdString());
    // Removing the folder is noticed without any command. The song list going disabled marks it,
    // and the wait lasts up to 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.SongSelector()->isEnabled(); }, 5000));
    ASSERT_TRUE(Status().startsWith("The card is no longer there: ")) << Status().toStdString();
    // Back on the first card, the message about the second card's loss is not kept.
    dialog.OpenCardFolder(first);
    EXPECT_TRUE(dialog.Logic().SongLoaded());
    EXPECT_EQ(Status(), "") << "the card gone is not the one shown";
}

// A message longer than the line is cut with "…" before the card's state, whole in the
// tool tip; the texts keep the layout's margins from the window's edges.
TEST_F(Desktop, TheStatusLineFitsItsMessageBetweenItsMargins) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}), true);
    CStatusLine& line = *dialog.StatusLine();
    QLabel* label = line.MessageLabel();
    // The sentence is repeated eight times so it cannot fit, both with and without the folder
    // link.
    const QString words = QString(QStringLiteral("A message far too long for any window. ")).repeated(8);
    struct Case {
        CStatusMessage message;
        bool link;
    };
    const Case cases[] = {
        {{words.toStdString(), {}, {}}, false},
        {{"Exported 3 files to ", out.string(), " " + words.toStdString()}, true},
    };
    for (const Case& c : cases) {
        // processEvents lets the label take its laid-out width before it is measured.
        line.ShowMessage(c.message);
        QApplication::processEvents();
        const QString whole = QString::fromStdString(c.message.Text());
        EXPECT_EQ(label->toolTip(), whole);
        QTextDocument shown;
        // The label holds HTML; its plain text is what is drawn and measured.
        shown.setHtml(label->text());
        const QString text = shown.toPlainText();
        EXPECT_TRUE(text.endsWith(QStringLiteral("\u2026"))) << text.toStdString();
        // The shown text, ellipsis included, must fit the label's content width.
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(text), label->contentsRect().width())
            << text.toStdString();
        // Only the message with a folder keeps its link markup after cutting.
        EXPECT_EQ(label->text().contains("<a href"), c.link);
    }
    // The free space stays clear of the message and both stay inside the margins.
    const QLabel* state = nullptr;
    // The state label is the other child whose text equals CardState.
    for (const QLabel* child : line.findChildren<QLabel*>()) {
        if (child != label && child->text() == line.CardState()) {
            state = child;
        }
    }
    ASSERT_NE(state, nullptr);
    // The message ends before the state begins. The left and right layout margins come from the
    // style.
    EXPECT_LE(label->geometry().right(), state->geometry().left());
    EXPECT_GE(label->geometry().left(), line.style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    EXPECT_LE(state->geometry().right(), line.width() - 1 - line.style()->pixelMetric(QStyle::PM_LayoutRightMargin));
}

TEST_F(Desktop, TheCardsStateShowsItsFreeSpace) {
    // Without a card the state is empty; the harness is closed before a card is opened.
    EXPECT_EQ(harness.Open().StatusLine()->CardState(), "") << "no card";
    harness.Close();
    OpenOn(DemoCard());
    EXPECT_TRUE(harness.dialog().StatusLine()->CardState().endsWith(" free"))
        << harness.dialog().StatusLine()->CardState().toStdString();
    // The demo card is writable, so no write-protection note is shown.
    EXPECT_FALSE(harness.dialog().StatusLine()->CardState().contains("Write-protected"));
}

// ---------------------------------------------------------------------------------
// A card that goes away, a volume that comes.

TEST_F(Desktop, ACardWhoseFolderIsDeletedIsNoticedAtOnce) {
    CZQWCDlg& dialog = OpenOn(DemoCard());
    harness.Click(1, 1);
    // Taken out: unmounted, its folder empty or gone.
    harness.volumes.clear();
    fs::remove_all(root);
    // Waits up to 5 seconds for the song list to go disabled, the sign that the window noticed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.SongSelector()->isEnabled(); }, 5000));
    EXPECT_FALSE(dialog.GoButton()->isEnabled());
    // The product field goes disabled along with the song list.
    EXPECT_FALSE(dialog.ProductField()->isEnabled());
    EXPECT_EQ(dialog.Logic().Matrix().Selection().Count(), 0);
    // FindRoot returns a negative index for a root that is no longer listed.
    EXPECT_LT(dialog.DriveSelector()->FindRoot(QString::fromStdString(root.string())), 0) << "no longer listed";
    EXPECT_TRUE(Status().startsWith(QString::fromStdString("The card is no longer there: " + root.string())))
        << Status().toStdString();
    EXPECT_EQ(dialog.StatusLine()->CardState(), "");
    // A card that left between commands is reported on the status line only.
    EXPECT_TRUE(harness.messages.messages.empty()) << "said on the status line, not in a box";
}

TEST_F(Desktop, GoOnACardThatWentAwaySaysSo) {
    CZQWCDlg& dialog = OpenOn(DemoCard());
    harness.Click(1, 1);
    // Only the Kyntel folder goes, so the root still exists and nothing is noticed before GO.
    fs::remove_all(root / "Kyntel");
    Go();  // before the window heard of it
    ASSERT_EQ(harness.messages.messages.size(), 1u);
    EXPECT_EQ(harness.messages.messages[0], "The card is no longer there");
    // The detail names the first missing path, root/Kyntel/Zq0, followed by the system's error
    // text.
    EXPECT_EQ(harness.messages.details[0], (root / "Kyntel" / "Zq0").string() + ": No such file or directory");
    // GO stops before any file dialog.
    EXPECT_EQ(harness.fileDialogs.shown, 0);
    EXPECT_FALSE(dialog.GoButton()->isEnabled());
}

// A card taken out while a conversion runs: the card's folder moves away and the window
// hears of it (as from its watchers) while the progress dialog lets events through.
class CardGoneMeanwhile : public Desktop {
protected:
    // Moves the card away and tells the window; notes whether the song was still loaded
    // right after, as the conversion goes on using it. `putBack`: the card is back at
    // once, as after a quick remount, and the conversion can end well.
    void TakeOut(bool putBack = false) {
        // Renaming keeps the card's files intact for putBack. The check runs at once, inside the
        // progress dialog's event loop.
        fs::rename(root, away());
        harness.dialog().CheckCardStillThere();
        // Read right after the check, while the command is still running.
        songKeptMeanwhile = harness.dialog().Logic().SongLoaded();
        if (putBack) {
            fs::rename(away(), root);
        }
    }
    // A sibling of the root, with .away appended to its name.
    fs::path away() const { return root.string() + ".away"; }
    // After the command: the window shows the card gone, as when it went between commands.
    void ExpectShownGone() {
        CZQWCDlg& dialog = harness.dialog();
        EXPECT_TRUE(dialog.isEnabled());
        EXPECT_FALSE(dialog.Logic().SongLoaded());
        EXPECT_FALSE(dialog.SongSelector()->isEnabled());
        EXPECT_FALSE(dialog.GoButton()->isEnabled());
        EXPECT_TRUE(Status().startsWith(QString::fromStdString("The card is no longer there: " + root.string())))
            << Status().toStdString();
    }
    // Sets up an import into row 3 of track 2 with in.wav queued; the caller presses GO.
    void StartImport() {
        WriteWave("in.wav");
        QTest::mouseClick(harness.dialog().ImportButton(), Qt::LeftButton);
        harness.Click(3, 2);
        harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    }

    bool songKeptMeanwhile = false;
};

TEST_F(CardGoneMeanwhile, AnExportStopsSayingTheCardIsGoneAndTheWindowThenShowsIt) {
    CB::Card card = AudioCard({{1, 1}, {1, 2}});
    card.songs[0].events[0].start = 1600;  // cell 1/1: silence, then its take
    CZQWCDlg& dialog = OpenOn(card);
    harness.Click(1, 1);
    harness.Click(1, 2);
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    ProgressWatcher watcher(dialog);
    // TakeOut runs while the first output's progress window is shown.
    watcher.WhileIn("take_01_01.wav exporting...", [this] { TakeOut(); });
    Go();

    EXPECT_TRUE(songKeptMeanwhile) << "the song being exported stays loaded until the export is over";
    // The first file was read through the files it had open; the second cannot be.
    ASSERT_EQ(harness.messages.messages.size(), 1u);
    EXPECT_EQ(harness.messages.messages[0], "The card is no longer there");
    // The details name the card's root as missing.
    EXPECT_EQ(harness.messages.details[0], root.string() + ": No such file or directory");
    EXPECT_FALSE(fs::exists(out / "take_02_01.wav"));
    ExpectShownGone();
}

TEST_F(CardGoneMeanwhile, AnImportFailsSayingTheCardIsGoneAndTheCardPutBackIsAsItWas) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    // A snapshot of every file before the import, to compare with once the card is back.
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(root);
    StartImport();
    ProgressWatcher watcher(dialog);
    watcher.WhileIn("Importing...", [this] { TakeOut(); });
    Go();

    EXPECT_TRUE(songKeptMeanwhile) << "the song being written stays loaded until the import is over";
    ASSERT_EQ(harness.messages.messages.size(), 1u);
    EXPECT_EQ(harness.messages.messages[0], "The card is no longer there");
    EXPECT_NE(harness.messages.details[0].find(root.string()), std::string::npos) << harness.messages.details[0];
    ExpectShownGone();

    // Put back where it was: opening it undoes what the import had begun, and says so.
    fs::rename(away(), root);
    harness.ChooseDrive(QString::fromStdString(root.string()));
    ASSERT_TRUE(dialog.Logic().SongLoaded());
    EXPECT_EQ(harness.messages.messages.size(), 2u);
    EXPECT_FALSE(Recorded(3, 2));
    // Cell 3/2 is not recorded, and the tree equals the snapshot.
    EXPECT_EQ(zqtest::SnapshotTree(root), before);
}

// Gone for a moment only: the import ends well, and the card stays shown.
TEST_F(CardGoneMeanwhile, AnImportEndsWellWhenTheCardIsBackBeforeItsEnd) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    StartImport();
    ProgressWatcher watcher(dialog);
    // The card returns inside TakeOut, so the import writes on into the same folder.
    watcher.WhileIn("Importing...", [this] { TakeOut(true); });
    Go();

    EXPECT_TRUE(songKeptMeanwhile);
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_TRUE(dialog.Logic().SongLoaded());
    EXPECT_TRUE(dialog.SongSelector()->isEnabled());
    EXPECT_TRUE(Recorded(3, 2));
    // The status names track 2, row 3.
    EXPECT_EQ(Status().toStdString(), "Imported in.wav into 2/3 as take 2");
}

// The kernel's own mount table, in a mount namespace of the test's own: a file system
// mounted, then unmounted, is told each time.
TEST(MountWatcher, TellsWhenAFileSystemIsMountedOrUnmounted) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    zqtest::TempDir dir;
    const std::string point = (dir.path() / "card").string();
    fs::create_directories(point);
    // The body runs in its own mount namespace and returns a code. 2 means not watching; 3 means
    // told before any mount, or the mount failed; 4 means the mount was not told within 5 seconds;
    // 5 means the unmount failed or was not told.
    const int status = zqtest::RunInMountNamespace([&] {
        CMountWatcher watcher(nullptr);
        if (!watcher.Watching()) {
            return 2;
        }
        int told = 0;
        QObject::connect(&watcher, &CMountWatcher::MountsChanged, [&told] { ++told; });
        // Pending events are handled first, so nothing from before the mount is counted.
        QCoreApplication::processEvents();
        if (told != 0 || !zqtest::MountTmpfs(point, 1 << 20)) {
            return 3;
        }
        if (!QTest::qWaitFor([&told] { return told == 1; }, 5000)) {
            return 4;
        }
        if (::umount(point.c_str()) != 0 || !QTest::qWaitFor([&told] { return told == 2; }, 5000)) {
            return 5;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(Desktop, AVolumeMountedMeanwhileIsListedAndTheChosenOneStays) {
    const QString first = harness.AddCard("first", DemoCard());
    CZQWCDlg& dialog = harness.Open();
    harness.ChooseDrive(first);
    ASSERT_TRUE(dialog.Logic().SongLoaded());
    const QString second = harness.AddCard("second", AudioCard({{1, 1}}));
    // AddCard appends the new volume; moving it to the front shifts the chosen card's position in
    // the list.
    harness.volumes.insert(harness.volumes.begin(), harness.volumes.back());
    harness.volumes.pop_back();
    // Called directly, as a change of the mount table would call it.
    dialog.RefreshVolumes();  // the mount table changed
    EXPECT_GE(dialog.DriveSelector()->FindRoot(second), 0);
    // The chosen drive is kept by its root, not by its index, and its song is not reloaded.
    EXPECT_EQ(dialog.DriveSelector()->currentText(), first);
    EXPECT_TRUE(dialog.Logic().SongLoaded()) << "nothing was reloaded";
    harness.ChooseDrive(second);
    EXPECT_EQ(dialog.SongSelector()->currentText(), "0001: CONVERT");
}

// ---------------------------------------------------------------------------------
// Drops on the cells.

std::unique_ptr<QMimeData> FileData(const QStringList& paths) {
    // One local file URL per path, the form a file manager's drag carries.
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls << QUrl::fromLocalFile(path);
    }
    data->setUrls(urls);
    return data;
}

// Drags `data` over the dialog to `cell` and drops it there; true when it was taken.
bool DropOn(CZQWCDlg& dialog, int cell, const QMimeData& data) {
    // The cell's centre, in the dialog's coordinates, used for all three events.
    const QPoint at = dialog.Matrix().Cell(cell)->mapTo(&dialog, dialog.Matrix().Cell(cell)->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &enter);
    // A rejected enter or move ends the drag before a drop.
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &move);
    if (!move.isAccepted()) {
        return false;
    }
    EXPECT_EQ(move.dropAction(), Qt::CopyAction) << "the dropped file stays where it is";
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &drop);
    // Lets work queued by the drop run before its result is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    return drop.isAccepted();
}

// Converts row and track, both from 1, to the card's cell index; CCell takes the track first.
int CellOf(int row, int track) { return CCell{track - 1, row - 1}.Index(); }
// The card's cell numbers of a target, as the volume keeps them.
std::vector<uint8_t> CardCells(std::initializer_list<int> cells) {
    std::vector<uint8_t> numbers;
    for (const int cell : cells) {
        numbers.push_back(static_cast<uint8_t>(cell));
    }
    return numbers;
}

// Only a single existing file dropped in import mode starts an import. Exporting, two files, a
// folder and a missing path are all refused.
TEST_F(Desktop, WhatADropOnACellStarts) {
    const QString card = harness.AddCard("card", AudioCard({{1, 1}}));
    const fs::path wave = WriteWave("in.wav");
    const QString file = QString::fromStdString(wave.string());
    harness.settings().SetLastDrive(card);
    struct Case {
        const char* name;
        bool importMode;
        QStringList paths;
        int cell;
        bool started;
    };
    const Case cases[] = {
        {"a sound file on a cell while importing", true, {file}, CellOf(2, 3), true},
        {"the same while exporting", false, {file}, CellOf(2, 3), false},
        {"two files", true, {file, file}, CellOf(2, 3), false},
        {"a folder", true, {QString::fromStdString(out.string())}, CellOf(2, 3), false},
        {"a file that is not there", true, {file + "x"}, CellOf(2, 3), false},
    };
    for (const Case& c : cases) {
        // A fresh dialog per case, on the card set as last drive, so cases share neither mode nor
        // recorded imports.
        ImportRecordingDialog dialog(harness.Services());
        if (c.importMode) {
            QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
        }
        const std::unique_ptr<QMimeData> data = FileData(c.paths);
        EXPECT_EQ(DropOn(dialog, c.cell, *data), c.started) << c.name;
        EXPECT_EQ(dialog.files.size(), c.started ? 1 : 0) << c.name;
        if (c.started) {
            EXPECT_EQ(dialog.files.front(), file) << c.name;
            // The target is the dropped-on cell alone.
            EXPECT_EQ(dialog.targets.front(), CardCells({c.cell})) << c.name;
        }
    }
}

TEST_F(Desktop, ADropOnACellOfTheSelectedPairImportsIntoThePair) {
    const QString card = harness.AddCard("card", AudioCard({{1, 1}}));
    const fs::path wave = WriteWave("in.wav");
    harness.settings().SetLastDrive(card);
    ImportRecordingDialog dialog(harness.Services());
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    // Matrix cells count from 0, so these are row 2, tracks 3 and 4.
    QTest::mouseClick(dialog.Matrix().Cell(1, 2), Qt::LeftButton);
    QTest::mouseClick(dialog.Matrix().Cell(1, 3), Qt::LeftButton);
    const std::unique_ptr<QMimeData> data = FileData({QString::fromStdString(wave.string())});
    // Dropping on track 4, one cell of the selected pair, targets both cells.
    ASSERT_TRUE(DropOn(dialog, CellOf(2, 4), *data));
    ASSERT_EQ(dialog.targets.size(), 1u);
    EXPECT_EQ(dialog.targets.front(), CardCells({CellOf(2, 3), CellOf(2, 4)}));

    // Another cell than the pair's starts over with that cell alone.
    ASSERT_TRUE(DropOn(dialog, CellOf(5, 8), *data));
    EXPECT_EQ(dialog.targets.back(), CardCells({CellOf(5, 8)}));
}

TEST_F(Desktop, ADroppedFileIsImportedThroughTheUsualCommand) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    const fs::path wave = WriteWave("dropped.wav");
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    const std::unique_ptr<QMimeData> data = FileData({QString::fromStdString(wave.string())});
    // The drop starts the usual import with the dropped file, so no file dialog opens.
    ASSERT_TRUE(DropOn(dialog, CellOf(4, 2), *data));
    EXPECT_EQ(harness.fileDialogs.shown, 0) << "the file is the one dropped";
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_TRUE(Recorded(4, 2));
    EXPECT_EQ(Status().toStdString(), "Imported dropped.wav into 2/4 as take 2");
    // The source file is left in place.
    EXPECT_TRUE(fs::exists(wave));
}

// ---------------------------------------------------------------------------------
// One command at a time.

// While an import runs, no other command starts: not GO by Enter, not the menu's entries
// by their shortcuts or as a desktop's own menu bar triggers them, not a drop. The
// import goes on into its own cell.
TEST_F(Desktop, WhileACommandRunsNoOtherStarts) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    const fs::path wave = WriteWave("in.wav");
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 2);
    harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    const std::unique_ptr<QMimeData> data = FileData({QString::fromStdString(wave.string())});
    // Starts true, so a drop that is never tried still fails the check.
    bool dropTaken = true;
    ProgressWatcher watcher(dialog);
    // Every attempt is made while the import's progress window is up: Enter, Ctrl+I, four actions
    // triggered directly as a menu bar would trigger them, and a drop.
    watcher.WhileIn("Importing...", [&] {
        QTest::keyClick(&dialog, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_I, Qt::ControlModifier);
        for (QAction* entry : {dialog.ImportAction(), dialog.OpenCardFolderAction(), dialog.BackUpCardAction(),
                               dialog.ClearSelectionAction()}) {
            entry->trigger();
        }
        dropTaken = DropOn(dialog, CellOf(5, 8), *data);
    });
    Go();

    // Only the import's progress window ever appeared.
    EXPECT_EQ(watcher.titles, QStringList{"Importing..."});
    EXPECT_EQ(harness.fileDialogs.shown, 1) << "one import asked for its file";
    EXPECT_EQ(harness.folderChooser.asked, 0) << "neither a card folder nor a backup folder was asked for";
    EXPECT_FALSE(dropTaken);
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_TRUE(Recorded(3, 2));
    EXPECT_FALSE(Recorded(5, 8));
    // The menu's entries are enabled again once the import is over.
    EXPECT_TRUE(dialog.OpenCardFolderAction()->isEnabled()) << "the menu's entries come back once it is over";
}

// ---------------------------------------------------------------------------------
// Dragging selected cells out.

void SendMouse(QWidget* cell, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // Built with local and global positions. The button that changed is always the left one, and
    // `buttons` is the state after the event.
    QMouseEvent event(type, QPointF(at), cell->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(cell, &event);
}

// Presses the mouse on `cell`, moves it far enough for a drag and lets go.
void DragOutOf(QWidget* cell) {
    const QPoint start = cell->rect().center();
    SendMouse(cell, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // Moving more than the drag distance starts a drag; the release ends it.
    SendMouse(cell, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
    SendMouse(cell, QEvent::MouseButtonRelease, start, Qt::NoButton);
}

TEST_F(Desktop, DraggingSelectedCellsOutExportsThemForTheFileManager) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}, {2, 3}}));
    harness.Click(1, 1);
    harness.Click(2, 3);
    // Cell 0,0 is row 1 of track 1, one of the two selected cells.
    QWidget* cell = dialog.Matrix().Cell(0, 0);
    const QPoint start = cell->rect().center();
    SendMouse(cell, QEvent::MouseButtonPress, start, Qt::LeftButton);
    // The press alone leaves a selected cell selected, so a drag can still start from it.
    EXPECT_TRUE(dialog.Matrix().Cell(0, 0)->selected()) << "a press on a selected cell may start a drag";
    SendMouse(cell, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
    SendMouse(cell, QEvent::MouseButtonRelease, start, Qt::NoButton);

    // Exactly one drag, handed to the harness's dragFiles with the exported files as URLs.
    ASSERT_EQ(drags, 1);
    ASSERT_NE(dragged, nullptr);
    const QList<QUrl> urls = dragged->urls();
    ASSERT_EQ(urls.size(), 2);
    // Outputs are named after the song, CONVERT, then `_track_row`: cell 2/3 is track 3, row 2.
    EXPECT_EQ(QFileInfo(urls[0].toLocalFile()).fileName(), "CONVERT_01_01.wav");
    EXPECT_EQ(QFileInfo(urls[1].toLocalFile()).fileName(), "CONVERT_03_02.wav");
    for (const QUrl& url : urls) {
        ZQLib::ZQ::CWaveFileInfo info(url.toLocalFile().toStdString());
        ASSERT_TRUE(info.Load()) << url.toLocalFile().toStdString();
        // Each exported file holds the whole take.
        EXPECT_EQ(info.frameCount, kAudioTakeFrames);
    }
    EXPECT_EQ(dialog.Logic().Matrix().Selection().Count(), 2) << "the selection stays";

    // A press and release without a move is a click: the cell leaves the selection.
    SendMouse(cell, QEvent::MouseButtonPress, start, Qt::LeftButton);
    SendMouse(cell, QEvent::MouseButtonRelease, start, Qt::NoButton);
    EXPECT_FALSE(dialog.Matrix().Cell(0, 0)->selected());
    EXPECT_EQ(drags, 1);
}

// A file manager may copy a drag's files long after the drop: the files of every drag
// stay, each drag's in a folder of its own below the temporary folder, until the window
// goes.
TEST_F(Desktop, TheFilesOfEveryDragStayUntilTheWindowGoes) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    harness.Click(1, 1);
    std::vector<fs::path> files;
    // Three drags of the same cell, each recording its one file.
    for (int drag = 1; drag <= 3; ++drag) {
        DragOutOf(dialog.Matrix().Cell(0, 0));
        ASSERT_EQ(drags, drag);
        ASSERT_EQ(dragged->urls().size(), 1);
        files.push_back(dragged->urls().front().toLocalFile().toStdString());
    }
    for (const fs::path& file : files) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_EQ(file.parent_path().parent_path(), QDir::tempPath().toStdString()) << file;
        // rfind at 0 is a prefix test: the folder name starts with zqwc-drag-.
        EXPECT_EQ(file.parent_path().filename().string().rfind("zqwc-drag-", 0), 0u) << file;
    }
    // Each drag has a folder of its own.
    EXPECT_NE(files[0].parent_path(), files[1].parent_path());
    EXPECT_NE(files[1].parent_path(), files[2].parent_path());
    // Closing the window removes every drag's folder.
    harness.Close();
    for (const fs::path& file : files) {
        EXPECT_FALSE(fs::exists(file.parent_path())) << file;
    }
}

// ---------------------------------------------------------------------------------
// Tooltips, names and the keyboard.

TEST_F(Desktop, ControlsExplainThemselvesAndSongNamesAreShownWhole) {
    CB::Card card = AudioCard({{1, 1}});
    // A second song with a long name.
    card.songs.push_back(SongWithCells(2, "A SONG WITH A LONG NAME 0123456", "ZQ-A10", {{1, 1}}));
    CZQWCDlg& dialog = OpenOn(card);
    const std::vector<QWidget*> controls = {dialog.GoButton(),     dialog.ExportAllButton(), dialog.ExportButton(),
                                            dialog.ImportButton(), dialog.LinkButton(0),     dialog.LinkButton(3)};
    for (const QWidget* control : controls) {
        // The class name in the failure message tells which control lacks a tooltip.
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->metaObject()->className();
    }
    EXPECT_EQ(dialog.LinkButton(3)->toolTip(), "Link tracks 7 and 8 as a stereo pair");
    const QString exportTip = dialog.GoButton()->toolTip();
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    // GO's tooltip changes with the mode.
    EXPECT_NE(dialog.GoButton()->toolTip(), exportTip) << "GO says what it will do";

    QComboBox* songs = dialog.SongSelector();
    // Entries carry the song number as their data. The text is the four-digit number and the whole
    // name, and the tooltip repeats that text.
    const int entry = songs->findData(2u);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(songs->itemText(entry), "0002: A SONG WITH A LONG NAME 0123456");
    EXPECT_EQ(songs->itemData(entry, Qt::ToolTipRole).toString(), songs->itemText(entry));
}

TEST_F(Desktop, TabPassesTheReadOnlyFieldsBy) {
    CZQWCDlg& dialog = OpenOn(DemoCard(), true);
    // Tab is sent 100 times to whichever widget has focus; landing on either read-only field ends
    // the test at once.
    dialog.DriveSelector()->setFocus();
    for (int step = 0; step < 100; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), dialog.ProductField());
        ASSERT_NE(QApplication::focusWidget(), dialog.DataTypeField());
    }
    // Both fields take no focus, which is why Tab passes them by.
    EXPECT_EQ(dialog.ProductField()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(dialog.DataTypeField()->focusPolicy(), Qt::NoFocus);
}

TEST(DesktopMessageBoxes, ABoxIsCaptionedWithItsWindowsTitle) {
    QWidget window;
    window.setWindowTitle(CZQWCDlg::kTitle);
    CMessageBoxSink sink;
    // The sink takes its parent window's title as the box's caption.
    sink.SetParent(&window);
    QString caption;
    // Queued before the box opens, so it runs inside the box's own event loop. It reads the
    // caption and closes the box with OK, which lets ShowWarning return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            caption = box->windowTitle();
            box->button(QMessageBox::Ok)->click();
        }
    });
    sink.ShowWarning("No song", "");
    EXPECT_EQ(caption, CZQWCDlg::kTitle);
}

}  // namespace
