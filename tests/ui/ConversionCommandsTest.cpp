// GO in the main dialog on real cards with audio: the export's output names, order,
// types and overwrite question, a failing and a cancelled export, and the import with
// the refresh after it and its refusals. The file dialogs and message boxes are answered
// through the test services; the progress dialogs are real and watched while they run.
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ConversionCards.h"
#include "UiTestSupport.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "ui/FunctionButton.h"
#include "ui/PictureButton.h"
#include "ui/StereoLinkButton.h"
#include "ui/WaveFileOpenDialog.h"
#include "ui/logic/WaveFileFilters.h"
#include "wavefile/ExternalTool.h"
#include "wavefile/WaveFileInfo.h"

using namespace ZQWC;
using namespace zquitest;

namespace {

namespace fs = std::filesystem;

// Loads the file's header through CWaveFileInfo. A load failure is recorded as a test failure, but
// frameCount is still returned. The type and channel count are written out only when a pointer is
// given.
uint32_t WaveFrames(const fs::path& path, ZQLib::ZQ::EWaveFileType* type = nullptr, uint16_t* channels = nullptr) {
    ZQLib::ZQ::CWaveFileInfo info(path.string());
    EXPECT_TRUE(info.Load()) << path;
    if (type != nullptr)
        *type = info.type;
    if (channels != nullptr)
        *channels = info.channels;
    return info.frameCount;
}

// True as soon as one sample goes beyond ±1000. Silent or near-silent output returns false.
bool HasSound(const std::vector<int16_t>& samples) {
    for (int16_t sample : samples) {
        if (sample > 1000 || sample < -1000)
            return true;
    }
    return false;
}

class ConversionCommands : public ::testing::Test {
protected:
    ConversionCommands() : out(fs::path(harness.MakeFolder("out").toStdString())) {
        // Dialogs start in `out`, so the relative names that tests choose, such as "take.wav",
        // land there.
        harness.settings().SetFileDialogPreferences({QString::fromStdString(out.string()), QString(), 1});
    }
    // The main dialog, opened on the card as the last drive.
    CZQWCDlg& OpenOn(const CB::Card& card) {
        // The card is set as the last drive, so Open loads its song at once. SongLoaded is checked
        // before any test goes on.
        root = fs::path(harness.AddCard("card", card).toStdString());
        harness.settings().SetLastDrive(QString::fromStdString(root.string()));
        CZQWCDlg& dialog = harness.Open();
        EXPECT_TRUE(dialog.Logic().SongLoaded());
        return dialog;
    }
    // GO is pressed with a real mouse click on the button rather than by calling a method.
    void Go() { QTest::mouseClick(harness.dialog().GoButton(), Qt::LeftButton); }
    // Only names directly in `out`, not below it. They are sorted so they can be compared with a
    // literal list.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(out))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    DialogHarness harness;
    fs::path out;
    fs::path root;
};

// ---------------------------------------------------------------------------------
// Export.

TEST_F(ConversionCommands, EveryCellGoesToItsOwnFileNamedAfterTheOneChosenTrackByTrack) {
    // The cells are clicked in the order 1/5, 2/1, 1/1, but the titles come out ordered by track,
    // then row.
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}, {2, 1}, {1, 5}}));
    harness.Click(1, 5);
    harness.Click(2, 1);
    harness.Click(1, 1);
    // One save dialog answers for every cell. Each output name inserts "_track_row" before the
    // extension of the chosen name, so cell {2, 1} becomes take_01_02.wav.
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    ProgressWatcher watcher(dialog);
    Go();

    EXPECT_EQ(harness.fileDialogs.shown, 1);
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_EQ(watcher.titles, (QStringList{"take_01_01.wav exporting...", "take_01_02.wav exporting...",
                                           "take_05_01.wav exporting..."}));
    EXPECT_FALSE(watcher.mainDialogEnabledMeanwhile);
    EXPECT_TRUE(dialog.isEnabled());
    ASSERT_EQ(Files(), (std::vector<std::string>{"take_01_01.wav", "take_01_02.wav", "take_05_01.wav"}));
    std::vector<std::vector<int16_t>> written;
    for (const std::string& name : Files()) {
        const zqtest::WavContent wave = zqtest::ReadOurWav(out / name);
        EXPECT_EQ(wave.channels, 1) << name;
        EXPECT_EQ(wave.rate, 44100u) << name;
        EXPECT_EQ(wave.samples.size(), kAudioTakeFrames) << name;
        EXPECT_TRUE(HasSound(wave.samples)) << name;
        written.push_back(wave.samples);
    }
    // Each cell was built with different tones, so equal samples would mean two files were written
    // from one cell.
    EXPECT_NE(written[0], written[1]) << "each file holds its own cell";
    EXPECT_NE(written[1], written[2]);
    EXPECT_EQ(dialog.Logic().Matrix().Selection().Count(), 3) << "an export keeps the selection";
}

TEST_F(ConversionCommands, AStereoPairIsOneFileWrittenOnce) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{4, 7}, {4, 8}}));
    // Link button 3 joins tracks 7 and 8. Clicking cell 4/7 then selects both cells of the pair,
    // which is why the count is 2.
    QTest::mouseClick(dialog.LinkButton(3), Qt::LeftButton);
    harness.Click(4, 7);
    ASSERT_EQ(dialog.Logic().Matrix().Selection().Count(), 2);
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    ProgressWatcher watcher(dialog);
    Go();

    // A linked pair gives one file named with both tracks, 0708, and row 04.
    EXPECT_EQ(watcher.titles, QStringList{"take_0708_04.wav exporting..."});
    ASSERT_EQ(Files(), std::vector<std::string>{"take_0708_04.wav"});
    const zqtest::WavContent wave = zqtest::ReadOurWav(out / "take_0708_04.wav");
    ASSERT_EQ(wave.channels, 2);
    ASSERT_EQ(wave.samples.size(), 2 * kAudioTakeFrames);
    std::vector<int16_t> left, right;
    // Stereo samples are interleaved: even indexes are the left channel and odd indexes the right.
    for (size_t i = 0; i < wave.samples.size(); i += 2) {
        left.push_back(wave.samples[i]);
        right.push_back(wave.samples[i + 1]);
    }
    EXPECT_TRUE(HasSound(left));
    EXPECT_TRUE(HasSound(right));
    EXPECT_NE(left, right);
}

TEST_F(ConversionCommands, TheAiffTypeMakesEveryOutputAiff) {
    OpenOn(AudioCard({{1, 1}, {1, 2}}));
    harness.Click(1, 1);
    harness.Click(1, 2);
    // The name has no extension. The type at index 2 in the save dialog decides it, and every
    // output gets ".aif".
    harness.fileDialogs.answers.push_back(ChooseFile("take", 2));
    Go();

    ASSERT_EQ(Files(), (std::vector<std::string>{"take_01_01.aif", "take_02_01.aif"}));
    for (const std::string& name : Files()) {
        const std::vector<uint8_t> bytes = zqtest::ReadBytes(out / name);
        ASSERT_GE(bytes.size(), 12u);
        // An AIFF file begins "FORM", then a four-byte size, then "AIFF" in bytes 8 to 11.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "FORM") << name;
        EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "AIFF") << name;
        ZQLib::ZQ::EWaveFileType type = ZQLib::ZQ::EWaveFileType::Unknown;
        EXPECT_EQ(WaveFrames(out / name, &type), kAudioTakeFrames) << name;
        EXPECT_EQ(type, ZQLib::ZQ::EWaveFileType::Aiff);
    }
}

TEST_F(ConversionCommands, AnExistingFileIsReplacedOnlyWhenTheUserSaysOk) {
    OpenOn(AudioCard({{1, 1}, {1, 2}}));
    harness.Click(1, 1);
    harness.Click(1, 2);
    zqtest::WriteBytes(out / "take_01_01.wav", {'o', 'l', 'd'});
    zqtest::WriteBytes(out / "take_02_01.wav", {'o', 'l', 'd'});
    // The answers are used in the order the questions come. The first overwrite is declined, so
    // that file keeps its old bytes. The second is accepted, so that file is replaced.
    harness.messages.answers = {false, true};
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    Go();

    ASSERT_EQ(harness.messages.questions.size(), 2u);
    const std::string first = (out / "take_01_01.wav").string();
    EXPECT_EQ(harness.messages.questions[0].text, first + " already exists.\nDo you overwrite?");
    EXPECT_EQ(harness.messages.questions[0].title, "Confirm File Replace");
    EXPECT_EQ(zqtest::ReadBytes(out / "take_01_01.wav"), (std::vector<uint8_t>{'o', 'l', 'd'})) << "Cancel skips it";
    EXPECT_EQ(WaveFrames(out / "take_02_01.wav"), kAudioTakeFrames) << "the next is written";
    EXPECT_TRUE(harness.messages.messages.empty());
}

TEST_F(ConversionCommands, AFailingExportStopsTheCommandKeepingWhatWasWritten) {
    // Track 2's take data is not on the card.
    OpenOn(AudioCard({{1, 1}, {1, 3}}, {{1, 2}}));
    harness.Click(1, 1);
    harness.Click(1, 2);
    harness.Click(1, 3);
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    Go();

    EXPECT_EQ(harness.messages.messages, std::vector<std::string>{"Failed to read track."});
    EXPECT_EQ(harness.messages.details,
              std::vector<std::string>{"cell 2/1: TAKE_DAT.ZQ0 ends before the cell's take data"});
    // Cell 1/1 is complete. The failing cell leaves no file, and cell 1/3 is never attempted.
    EXPECT_EQ(Files(), std::vector<std::string>{"take_01_01.wav"}) << "no second file is left, no third written";
    EXPECT_EQ(WaveFrames(out / "take_01_01.wav"), kAudioTakeFrames);
    EXPECT_TRUE(harness.dialog().isEnabled());
}

// Replacing a file the user said OK to: an export that fails leaves the file that was
// there, and says why.
TEST_F(ConversionCommands, AFailingExportKeepsTheFileItWasToReplace) {
    // Only the unreadable cell 1/2 is selected. A file already holds its output name, so the
    // overwrite question comes first.
    OpenOn(AudioCard({{1, 1}}, {{1, 2}}));
    harness.Click(1, 2);
    zqtest::WriteBytes(out / "take_02_01.wav", {'g', 'o', 'o', 'd'});
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    Go();

    ASSERT_EQ(harness.messages.questions.size(), 1u);
    EXPECT_EQ(harness.messages.messages, std::vector<std::string>{"Failed to read track."});
    EXPECT_EQ(harness.messages.details,
              std::vector<std::string>{"cell 2/1: TAKE_DAT.ZQ0 ends before the cell's take data"});
    EXPECT_EQ(zqtest::ReadBytes(out / "take_02_01.wav"), (std::vector<uint8_t>{'g', 'o', 'o', 'd'}));
    EXPECT_EQ(Files(), std::vector<std::string>{"take_02_01.wav"}) << "nothing of the export is left";
}

// The save dialog's name may lead to the card's own take data: refused before a byte of
// the card changes, with the reason in the box.
TEST_F(ConversionCommands, AnOutputThatIsTheCardsOwnFileIsRefused) {
    OpenOn(AudioCard({{1, 1}}));
    harness.Click(1, 1);
    const fs::path takeData = root / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0";
    // The output name is a symlink to the card's own TAKE_DAT.ZQ0 in song 1's folder.
    fs::create_symlink(takeData, out / "take_01_01.wav");
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(root);
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    Go();

    ASSERT_EQ(harness.messages.questions.size(), 1u) << "the user said OK to replace it";
    EXPECT_EQ(harness.messages.messages, std::vector<std::string>{"Failed to write wave file."});
    EXPECT_EQ(harness.messages.details, std::vector<std::string>{(out / "take_01_01.wav").string() +
                                                                 ": is the card's own file " + takeData.string()});
    // The snapshot taken before GO must match exactly: no byte of the card changed. The symlink
    // itself is also left in place.
    EXPECT_EQ(zqtest::SnapshotTree(root), before);
    EXPECT_TRUE(fs::is_symlink(out / "take_01_01.wav"));
}

TEST_F(ConversionCommands, CancelDuringTheFirstOfThreeKeepsItShortAndWritesTheOthers) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}, {1, 2}, {1, 3}}));
    harness.Click(1, 1);
    harness.Click(1, 2);
    harness.Click(1, 3);
    harness.fileDialogs.answers.push_back(ChooseFile("take.wav"));
    ProgressWatcher watcher(dialog);
    // Cancel is pressed while the first of the three exports is shown.
    watcher.CancelIn("take_01_01.wav exporting...");
    Go();

    EXPECT_TRUE(harness.messages.messages.empty()) << "a cancel is no failure";
    // Three titles mean the exports after the cancelled one still ran.
    EXPECT_EQ(watcher.titles.size(), 3);
    ASSERT_EQ(Files(), (std::vector<std::string>{"take_01_01.wav", "take_02_01.wav", "take_03_01.wav"}));
    const uint32_t shortened = WaveFrames(out / "take_01_01.wav");
    EXPECT_GT(shortened, 0u);
    // The cancel is picked up within the first tenth of the take. The file is kept, shortened,
    // rather than deleted.
    EXPECT_LT(shortened, kAudioTakeFrames / 10) << "Cancel is seen at the next percent";
    EXPECT_EQ(zqtest::ReadOurWav(out / "take_01_01.wav").samples.size(), shortened) << "the header tells the truth";
    EXPECT_EQ(WaveFrames(out / "take_02_01.wav"), kAudioTakeFrames);
    EXPECT_EQ(WaveFrames(out / "take_03_01.wav"), kAudioTakeFrames);
}

TEST_F(ConversionCommands, ACancelledSaveDialogEndsTheCommand) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}, {1, 2}}));
    harness.Click(1, 1);
    harness.Click(1, 2);
    // The save dialog is cancelled, so there are no files, no progress dialogs and no messages.
    harness.fileDialogs.answers.push_back(CancelDialog());
    ProgressWatcher watcher(dialog);
    Go();
    EXPECT_EQ(harness.fileDialogs.shown, 1);
    EXPECT_TRUE(Files().empty());
    EXPECT_TRUE(watcher.titles.isEmpty());
    EXPECT_TRUE(harness.messages.messages.empty());
}

TEST_F(ConversionCommands, ACardGoneBeforeGoIsReportedAndNothingIsAsked) {
    OpenOn(AudioCard({{1, 1}}));
    harness.Click(1, 1);
    // The card's folder disappears after the song was loaded. GO then reports it without showing
    // any dialog, and GO ends up disabled.
    fs::remove_all(root / "Kyntel");
    Go();
    EXPECT_EQ(harness.fileDialogs.shown, 0);
    EXPECT_EQ(harness.messages.messages.size(), 1u);
    EXPECT_FALSE(harness.dialog().GoButton()->isEnabled());
    EXPECT_TRUE(Files().empty());
}

// ---------------------------------------------------------------------------------
// Import.

class ImportCommand : public ConversionCommands {
protected:
    // Chooses `name` as a click in the list would, without typing: a dialog shown again
    // on a folder already listed would offer the typed name in its completer.
    static AnsweringFileDialogRunner::Answer ChooseListedFile(const QString& name) {
        // Selects the file and presses the dialog's accept button, typing nothing.
        return [name](QFileDialog& dialog) {
            dialog.selectFile(name);
            return PressAcceptButton(dialog);
        };
    }
    // The open dialog's last type, every file.
    static int AllFilesIndex() {
        // The parsed filter count equals the last type's index when types are counted from 1, as
        // the file dialog answers here count them.
        return static_cast<int>(ParseFilterString(OpenFilterString(SoundFileFilters())).size());
    }
    // One and a bit seconds of tones.
    void WriteWave(const std::string& name, uint16_t channels, uint32_t rate = 44100) {
        // Channel c carries the mono tones divided by c + 1. The channels differ, with the right
        // channel half the left.
        const std::vector<int16_t> mono = zqtest::Tones(3300, 3);
        std::vector<int16_t> interleaved;
        for (int16_t sample : mono) {
            for (uint16_t c = 0; c < channels; ++c)
                interleaved.push_back(static_cast<int16_t>(sample / (c + 1)));
        }
        zqtest::WriteWav(out / name, channels, rate, interleaved);
    }
    // Rows and tracks counted from 1 are turned into the matrix's indexes from 0.
    bool Recorded(int row, int track) { return harness.dialog().Matrix().Cell(row - 1, track - 1)->recorded(); }
};

TEST_F(ImportCommand, ANewTakeIsShownAndTheSelectionIsEmptyAfter) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    WriteWave("in.wav", 1);
    // The Import button switches GO to importing into the selected cells.
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 2);
    ASSERT_TRUE(dialog.GoButton()->isEnabled());
    ASSERT_FALSE(Recorded(3, 2));
    harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    ProgressWatcher watcher(dialog);
    Go();

    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_EQ(watcher.titles, QStringList{"Importing..."});
    EXPECT_FALSE(watcher.mainDialogEnabledMeanwhile);
    // Cell 3/2 shows as recorded only because the song was read again from the card after the
    // import. Cell 1/1, which was there before, survives.
    EXPECT_TRUE(Recorded(3, 2)) << "the song was loaded again";
    EXPECT_TRUE(Recorded(1, 1));
    EXPECT_EQ(dialog.Logic().Matrix().Selection().Count(), 0);
    EXPECT_FALSE(dialog.Matrix().Cell(2, 1)->selected());
    EXPECT_FALSE(dialog.GoButton()->isEnabled());
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_EQ(dialog.SongSelector()->currentText(), "0001: CONVERT");
}

TEST_F(ImportCommand, AStereoFileFillsBothCellsOfAPair) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    WriteWave("in.wav", 2);
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    // Two cells of one row are selected on their own, without linking them, and the two channels
    // fill them.
    harness.Click(2, 3);
    harness.Click(2, 4);
    ASSERT_EQ(dialog.Logic().Matrix().Selection().Count(), 2);
    harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    Go();
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_TRUE(Recorded(2, 3));
    EXPECT_TRUE(Recorded(2, 4));
}

// A file at another rate is converted once the user agrees; declined, nothing changes
// and no progress dialog opens.
TEST_F(ImportCommand, AFileAtAnotherRateIsConvertedOnceTheUserAgrees) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    WriteWave("in.wav", 1, 48000);
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 2);
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(root);
    harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    // The first run declines the rate question. The card, the recorded cells and the selection
    // must stay as they were, and no progress dialog opens.
    harness.messages.answers = {false};
    ProgressWatcher declined(dialog);
    Go();
    ASSERT_EQ(harness.messages.questions.size(), 1u);
    EXPECT_EQ(harness.messages.questions[0].text,
              "This file is 48000 Hz, 16-bit. Convert it to 44100 Hz, 16-bit for this song?");
    EXPECT_EQ(harness.messages.questions[0].title, CConversionCommands::kConvertQuestionTitle);
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_TRUE(declined.titles.isEmpty());
    EXPECT_EQ(zqtest::SnapshotTree(root), before);
    EXPECT_FALSE(Recorded(3, 2));
    EXPECT_EQ(dialog.Logic().Matrix().Selection().Count(), 1) << "the card is not shown afresh when nothing was done";
    EXPECT_TRUE(dialog.isEnabled());

    // The second run asks again and is accepted. It uses ChooseListedFile because the dialog shows
    // the same folder again.
    harness.fileDialogs.answers.push_back(ChooseListedFile("in.wav"));
    ProgressWatcher agreed(dialog);
    Go();
    EXPECT_EQ(harness.messages.questions.size(), 2u);
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_EQ(agreed.titles, QStringList{"Importing..."});
    EXPECT_TRUE(Recorded(3, 2));
}

// A stereo file into one cell: the user chooses the left or the right channel or a mix,
// or closes the question and nothing happens.
TEST_F(ImportCommand, AStereoFileIntoOneCellAsksWhichChannel) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    WriteWave("in.wav", 2);
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 2);
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(root);
    harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    // A choice of -1 means the question was closed without pressing a button. Nothing is written.
    harness.messages.choices = {-1};
    ProgressWatcher closed(dialog);
    Go();
    ASSERT_EQ(harness.messages.choiceQuestions.size(), 1u);
    EXPECT_EQ(harness.messages.choiceQuestions[0].text,
              "This file is stereo and the track takes one channel. Which should it take?");
    EXPECT_EQ(harness.messages.choiceQuestions[0].title, CConversionCommands::kChannelsQuestionTitle);
    EXPECT_EQ(harness.messages.choiceButtons[0],
              (std::vector<std::string>{"Use left channel", "Use right channel", "Mix to mono"}));
    EXPECT_TRUE(harness.messages.questions.empty()) << "a 16-bit file at the song's rate is not converted";
    EXPECT_TRUE(closed.titles.isEmpty());
    EXPECT_EQ(zqtest::SnapshotTree(root), before);

    harness.fileDialogs.answers.push_back(ChooseListedFile("in.wav"));
    // Choice 2 is the third button, "Mix to mono". Only the selected cell 3/2 is filled.
    harness.messages.choices = {2};
    Go();
    EXPECT_EQ(harness.messages.choiceQuestions.size(), 2u);
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_TRUE(Recorded(3, 2));
    EXPECT_FALSE(Recorded(4, 2));
}

TEST_F(ImportCommand, ClippingIsSaidAfterTheImport) {
    if (!wavetest::IsToolInstalled("ffmpeg"))
        GTEST_SKIP() << "needs ffmpeg";
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    // ffmpeg writes a float sine at 1.5 times full scale. Converting it to 16 bits clips, and the
    // import still completes.
    ASSERT_TRUE(
        wavetest::RunTool("ffmpeg -nostdin -v error -f lavfi -i 'aevalsrc=1.5*sin(2*PI*440*t):s=44100:d=1.5' "
                          "-c:a pcm_f32le " +
                          wavetest::Quoted(out / "loud.wav")));
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 2);
    harness.fileDialogs.answers.push_back(ChooseFile("loud.wav"));
    Go();
    EXPECT_TRUE(Recorded(3, 2));
    ASSERT_EQ(harness.messages.messages.size(), 1u);
    EXPECT_THAT(harness.messages.messages[0],
                ::testing::MatchesRegex("[0-9]+ samples clipped: the file exceeds full scale after conversion"));
    EXPECT_EQ(harness.messages.details[0], (out / "loud.wav").string());
}

TEST_F(ImportCommand, AFileThatIsNoWaveFileIsRefusedBeforeAnyConversion) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    std::ofstream(out / "notes.txt") << "no wave";
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 2);
    // The last type, all files, lets the dialog list a .txt file. It is refused before any
    // conversion starts, and no progress dialog opens.
    harness.fileDialogs.answers.push_back(ChooseFile("notes.txt", AllFilesIndex()));
    ProgressWatcher watcher(dialog);
    Go();
    EXPECT_EQ(harness.messages.messages, std::vector<std::string>{"Failed to read wave file."});
    EXPECT_EQ(harness.messages.details,
              std::vector<std::string>{(out / "notes.txt").string() + ": Format not recognised"});
    EXPECT_TRUE(watcher.titles.isEmpty());
}

// A named pipe is refused at once by the card volume, as zqcard refuses it: nothing
// waits for a writer that never comes.
TEST_F(ImportCommand, ANamedPipeIsRefusedWithoutWaiting) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    // A FIFO has no data until a writer opens it. It is refused as "not a regular file" without
    // being read.
    ASSERT_EQ(::mkfifo((out / "pipe.wav").c_str(), 0600), 0);
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 2);
    harness.fileDialogs.answers.push_back(ChooseFile("pipe.wav", AllFilesIndex()));
    ProgressWatcher watcher(dialog);
    Go();
    EXPECT_EQ(harness.messages.messages, std::vector<std::string>{"Failed to read wave file."});
    EXPECT_EQ(harness.messages.details, std::vector<std::string>{(out / "pipe.wav").string() + ": not a regular file"});
    EXPECT_TRUE(watcher.titles.isEmpty());
}

// The question names the song's own rate: a 44.1 kHz file is converted for a 48 kHz song.
TEST_F(ImportCommand, TheQuestionNamesTheSongsRate) {
    CB::Card card = AudioCard({{1, 1}});
    // AudioCard gives the song rateCode 1 (44.1 kHz). Here the code is changed before the card is
    // written.
    card.songs[0].rateCode = 0;  // 48 kHz
    CZQWCDlg& dialog = OpenOn(card);
    WriteWave("in.wav", 1, 44100);
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 2);
    harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    harness.messages.answers = {false};
    Go();
    ASSERT_EQ(harness.messages.questions.size(), 1u);
    EXPECT_EQ(harness.messages.questions[0].text,
              "This file is 44100 Hz, 16-bit. Convert it to 48000 Hz, 16-bit for this song?");
    EXPECT_TRUE(harness.messages.messages.empty());
}

TEST_F(ImportCommand, CancelDuringTheImportLeavesTheCardAsItWas) {
    CZQWCDlg& dialog = OpenOn(AudioCard({{1, 1}}));
    WriteWave("in.wav", 1);
    QTest::mouseClick(dialog.ImportButton(), Qt::LeftButton);
    harness.Click(3, 2);
    // The snapshot is taken before GO. After the cancel the card tree must match it exactly.
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(root);
    harness.fileDialogs.answers.push_back(ChooseFile("in.wav"));
    ProgressWatcher watcher(dialog);
    watcher.CancelIn("Importing...");
    Go();
    EXPECT_TRUE(harness.messages.messages.empty());
    EXPECT_EQ(zqtest::SnapshotTree(root), before);
    EXPECT_FALSE(Recorded(3, 2));
    // A cancel counts as success, so the song is loaded again and the selection is emptied.
    EXPECT_EQ(dialog.Logic().Matrix().Selection().Count(), 0) << "a cancel is a success: the song is shown afresh";
}

}  // namespace
