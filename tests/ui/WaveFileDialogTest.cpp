// The wave file dialogs on the offscreen platform: their types, the default extension
// and the type-change rule, the information panels on real files and a real card, links
// to folders, and the folder, name and type they leave in the settings file.
#include <sys/stat.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ConversionCards.h"
#include "UiTestSupport.h"
#include "app/CardSession.h"
#include "cardfs/CardPath.h"
#include "convert/ConvertFixture.h"
#include "ui/FileDialogRunner.h"
#include "ui/WaveFileOpenDialog.h"
#include "ui/WaveFileSaveDialog.h"
#include "ui/logic/WaveFileFilters.h"
#include "wavefile/ExternalTool.h"

using namespace ZQWC;
using namespace zquitest;

namespace {

namespace fs = std::filesystem;

// Reads the entries of the non-native dialog's type combo box, looked up by Qt's object name.
// Returns an empty list when no such box exists, so a check against it fails instead of crashing.
QStringList TypesShown(QFileDialog& dialog) {
    QStringList shown;
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; types != nullptr && i < types->count(); ++i) {
        shown << types->itemText(i);
    }
    return shown;
}

// Returns the text of the non-native dialog's file name box, or an empty string when the box is
// not found.
QString NameBox(QFileDialog& dialog) {
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return box != nullptr ? box->text() : QString();
}

// Accepts one to three digits followed by any number of comma-grouped triples. "491,520" matches;
// "491520", "1,23" and the empty string do not.
bool IsGroupedNumber(const QString& text) {
    return QRegularExpression(QStringLiteral("^\\d{1,3}(,\\d{3})*$")).match(text).hasMatch();
}

// The values of the file dialogs' section as the settings file holds them.
struct Stored {
    // Read with toString, so the filter index comes back as text, e.g. "2".
    QString directory;
    QString file;
    QString filter;
};

// Each test gets its own harness (settings file and answering runner) and an "out" folder made
// inside it before the test body runs.
class WaveFileDialogs : public ::testing::Test {
protected:
    WaveFileDialogs() : out(harness.MakeFolder("out")) {}

    // Wires the dialogs to the harness's settings and to the runner that plays the queued answers
    // instead of waiting for a user.
    CFileDialogServices Services() { return CFileDialogServices{harness.settings(), harness.fileDialogs}; }
    // Filter indexes count from 1: in the save dialog 1 is RIFF Wave and 2 is AIFF, as the tests
    // below show.
    void Store(const QString& directory, const QString& file, int filter) {
        harness.settings().SetFileDialogPreferences(CFileDialogPreferences{directory, file, filter});
    }
    Stored ReadStored() {
        // A reader of its own: what is in the file, not what the program holds.
        QSettings file(harness.settingsFile(), QSettings::IniFormat);
        // The group name must match the section spelling in the file exactly;
        // TheSectionIsWrittenWithTheFilesOwnSpellingBesideThePreferences checks that spelling in
        // the raw text.
        file.beginGroup(QStringLiteral("Preferece"));
        return {file.value("Directory").toString(), file.value("File").toString(), file.value("Filter").toString()};
    }
    // Runs `dialog` with `answer` as the user's.
    template <typename Dialog>
    bool Run(Dialog& dialog, AnsweringFileDialogRunner::Answer answer) {
        // The answer is queued before RunModal so the runner has it when the dialog starts. Each
        // answer returns a QDialog code, and Run passes on RunModal's bool.
        harness.fileDialogs.answers.push_back(std::move(answer));
        return dialog.RunModal();
    }

    DialogHarness harness;
    QString out;
};

// ---------------------------------------------------------------------------------
// The save dialog.

TEST_F(WaveFileDialogs, SaveOffersBothTypesListingEveryFile) {
    // notes.txt gives the folder a file of neither type, which the "listing every file" check
    // below relies on.
    Store(out, "take.wav", 1);
    std::ofstream((fs::path(out.toStdString()) / "notes.txt")) << "x";
    CWaveFileSaveDialog dialog(Services(), nullptr);
    EXPECT_EQ(TypesShown(dialog), (QStringList{"Windows RIFF Wave(*.wav)", "Apple AIFF Wave(*.aif)"}));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite)) << "the export asks itself";
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    // The combo box shows labels such as "Windows RIFF Wave(*.wav)", but each underlying name
    // filter ends in " (*)". The type therefore never hides files from the list.
    for (const QString& filter : dialog.nameFilters()) {
        EXPECT_TRUE(filter.endsWith(" (*)")) << filter.toStdString();
    }
    EXPECT_EQ(dialog.directory().absolutePath(), out);
    EXPECT_EQ(NameBox(dialog), "take.wav");
    EXPECT_EQ(dialog.DefaultExtension(), "wav");
}

TEST_F(WaveFileDialogs, SaveStartsWithRiffWaveWhenTheStoredTypeIsNotOneOfItsOwn) {
    // 0, 3 and 17 are none of the save dialog's two indexes, so each falls back to index 1 with
    // "wav". A stored 2 is kept with "aif".
    for (int stored : {0, 3, 17}) {
        Store(out, "take.wav", stored);
        CWaveFileSaveDialog dialog(Services(), nullptr);
        EXPECT_EQ(dialog.FilterIndex(), 1) << stored;
        EXPECT_EQ(dialog.DefaultExtension(), "wav") << stored;
    }
    Store(out, "take.aif", 2);
    CWaveFileSaveDialog dialog(Services(), nullptr);
    EXPECT_EQ(dialog.FilterIndex(), 2);
    EXPECT_EQ(dialog.DefaultExtension(), "aif");
}

TEST_F(WaveFileDialogs, ATypeChangeGivesTheNameAndTheDefaultExtensionOfTheType) {
    Store(out, "take.wav", 1);
    CWaveFileSaveDialog dialog(Services(), nullptr);
    PickFilter(dialog, 2);
    EXPECT_EQ(NameBox(dialog), "take.aif");
    EXPECT_EQ(dialog.DefaultExtension(), "aif");
    PickFilter(dialog, 1);
    EXPECT_EQ(NameBox(dialog), "take.wav");
    EXPECT_EQ(dialog.DefaultExtension(), "wav");
    // With the name box emptied, a type change still adds the extension, so the name becomes
    // ".aif" and then ".wav".
    TypeFileName(dialog, "");
    PickFilter(dialog, 2);
    EXPECT_EQ(NameBox(dialog), ".aif");
    PickFilter(dialog, 1);
    EXPECT_EQ(NameBox(dialog), ".wav");
}

TEST_F(WaveFileDialogs, ANameTypedWithoutExtensionGetsTheTypesOwn) {
    // The stored name is empty and the stored type is AIFF, so the typed "mix" takes the type's
    // extension and becomes "mix.aif".
    Store(out, "", 2);
    CWaveFileSaveDialog dialog(Services(), nullptr);
    ASSERT_TRUE(Run(dialog, ChooseFile("mix")));
    EXPECT_EQ(dialog.PathName(), out + "/mix.aif");
    EXPECT_EQ(dialog.FileName(), "mix.aif");
}

TEST_F(WaveFileDialogs, TheSavePanelShowsTheFreeSpaceOfTheFolderShown) {
    Store(out, "take.wav", 1);
    CWaveFileSaveDialog dialog(Services(), nullptr);
    QString shown;
    // The box is read inside the answer, while the dialog is running, and the answer then accepts.
    ASSERT_TRUE(Run(dialog, [&](QFileDialog&) {
        shown = dialog.FreeSpaceBox()->text();
        return static_cast<int>(QDialog::Accepted);
    }));
    EXPECT_TRUE(IsGroupedNumber(shown)) << shown.toStdString();
    bool labelled = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        // Using |= means a single label with that text and that buddy is enough.
        labelled |= label->text() == "Drive Free Space (Bytes):" && label->buddy() == dialog.FreeSpaceBox();
    }
    EXPECT_TRUE(labelled);
}

TEST_F(WaveFileDialogs, ALinkToAFolderTypedAsTheNameEntersTheFolderAndTheNameComesBack) {
    // "mixes" in the output folder is a symbolic link to a folder elsewhere. Typing its name and
    // accepting should open the target folder, not pick a file.
    const fs::path real = fs::path(harness.MakeFolder("real").toStdString());
    const fs::path link = fs::path(out.toStdString()) / "mixes";
    fs::create_directory_symlink(real, link);
    Store(out, "take.wav", 1);
    CWaveFileSaveDialog dialog(Services(), nullptr);
    QString shownAfterLink;
    QString nameAfterLink;
    // Starts at -1 so an answer that never reaches the first press can be told apart from a real
    // result.
    int resultAfterLink = -1;
    ASSERT_TRUE(Run(dialog, [&](QFileDialog& shown) {
        TypeFileName(shown, "mixes");
        // The first press only enters the folder. The second press, with the restored name,
        // accepts the dialog.
        resultAfterLink = PressAcceptButton(shown);
        shownAfterLink = shown.directory().absolutePath();
        nameAfterLink = NameBox(shown);
        return PressAcceptButton(shown);
    }));
    EXPECT_EQ(resultAfterLink, QDialog::Rejected) << "the link is entered, not taken as the file";
    // Compared through canonical paths because the shown folder may be spelled through the link or
    // through its target.
    EXPECT_EQ(fs::canonical(shownAfterLink.toStdString()), fs::canonical(real));
    EXPECT_EQ(nameAfterLink, "take.wav");
    EXPECT_EQ(fs::canonical(fs::path(dialog.PathName().toStdString()).parent_path()), fs::canonical(real));
    EXPECT_EQ(dialog.FileName(), "take.wav");
}

// ---------------------------------------------------------------------------------
// What the dialogs leave in the settings file.

TEST_F(WaveFileDialogs, AConfirmedDialogStoresFolderFileAndType) {
    // Nothing is stored first. The folder is set directly, and the chosen type 2 leaves the typed
    // name "take.wav" untouched.
    CWaveFileSaveDialog dialog(Services(), nullptr);
    dialog.setDirectory(out);
    ASSERT_TRUE(Run(dialog, ChooseFile("take.wav", 2)));
    const Stored stored = ReadStored();
    EXPECT_EQ(stored.directory, out);
    EXPECT_EQ(stored.file, "take.wav") << "typed after the type was chosen";
    EXPECT_EQ(stored.filter, "2");
}

TEST_F(WaveFileDialogs, ACancelledDialogStoresFolderAndTypeAndNoFile) {
    // The answer changes both the folder and the type and then cancels. The settings should keep
    // both changes and an empty file name.
    Store(out, "take.wav", 1);
    const QString other = harness.MakeFolder("other");
    CWaveFileSaveDialog dialog(Services(), nullptr);
    ASSERT_FALSE(Run(dialog, [&](QFileDialog& shown) {
        shown.setDirectory(other);
        PickFilter(shown, 2);
        return static_cast<int>(QDialog::Rejected);
    }));
    const Stored stored = ReadStored();
    EXPECT_EQ(stored.directory, other);
    EXPECT_EQ(stored.file, "");
    EXPECT_EQ(stored.filter, "2");
}

TEST_F(WaveFileDialogs, TheSectionIsWrittenWithTheFilesOwnSpellingBesideThePreferences) {
    // A second section, "[Preference]", is written through the same settings file so the raw text
    // can show both sections side by side.
    harness.settings().SetLastDrive("/media/card");
    CWaveFileSaveDialog dialog(Services(), nullptr);
    dialog.setDirectory(out);
    ASSERT_TRUE(Run(dialog, ChooseFile("take.wav")));
    std::ifstream file(harness.settingsFile().toStdString());
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Searching for the whole block checks the section spelling, the key order, the newlines and
    // the 1 stored for the RIFF type chosen by default.
    EXPECT_NE(text.find("[Preferece]\nDirectory=" + out.toStdString() + "\nFile=take.wav\nFilter=1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Preference]\nZQWCDriveLetter=/media/card\n"), std::string::npos) << text;
}

// Before any folder was chosen the dialogs start in the user's music folder, else home;
// never in the folder the program happened to be started from.
TEST_F(WaveFileDialogs, TheFirstDialogStartsInTheUsersMusicElseHome) {
    const QString home = harness.MakeFolder("home");
    const QByteArray formerHome = qgetenv("HOME");
    // HOME is redirected so the music and home folders lie inside the harness. It must be restored
    // before GTEST_SKIP returns, and also at the end.
    qputenv("HOME", home.toLocal8Bit());
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    // QStandardPaths can place the music folder outside HOME. In that case the cases below cannot
    // be checked.
    if (!music.startsWith(home + QStringLiteral("/"))) {
        qputenv("HOME", formerHome);
        GTEST_SKIP() << "the music folder is set elsewhere than in HOME: " << music.toStdString();
    }
    struct Case {
        QString made;  // made before the dialog opens, when not empty
        QString stored;
        QString expected;
    };
    // The order matters: the music folder is created only in the last case and remains afterwards,
    // so the two cases that expect home must run before it. A stored folder that does not exist
    // also falls back to home.
    const Case cases[] = {
        {{}, {}, home},
        {{}, out + QStringLiteral("/gone"), home},
        {music, {}, music},
    };
    for (const Case& c : cases) {
        if (!c.made.isEmpty()) {
            QDir().mkpath(c.made);
        }
        Store(c.stored, QString(), 1);
        CWaveFileSaveDialog save(Services(), nullptr);
        EXPECT_EQ(save.directory().absolutePath(), c.expected) << c.stored.toStdString();
        // The open dialog needs a card session; here it is a default one with no card opened.
        ZQApp::CCardSession session;
        CWaveFileOpenDialog0 open(session, Services(), nullptr);
        EXPECT_EQ(open.directory().absolutePath(), c.expected) << c.stored.toStdString();
    }
    qputenv("HOME", formerHome);
}

// A full path typed as the name is remembered by its own folder, not the one browsed.
TEST_F(WaveFileDialogs, AFullPathTypedIsRememberedByItsFolder) {
    // The typed path points into "other" while the dialog is showing "out", so the stored folder
    // shows which of the two is remembered.
    const QString other = harness.MakeFolder("other");
    Store(out, QString(), 1);
    CWaveFileSaveDialog dialog(Services(), nullptr);
    ASSERT_TRUE(Run(dialog, [&](QFileDialog& shown) {
        // Pasted whole, as the name box's completion list would get in the way of typing.
        auto* box = shown.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // EXPECT rather than ASSERT, because a gtest ASSERT returns void and cannot be used inside
        // a lambda that must return an int.
        EXPECT_NE(box, nullptr);
        if (box != nullptr) {
            box->setText(other + QStringLiteral("/take.wav"));
        }
        return PressAcceptButton(shown);
    }));
    EXPECT_EQ(dialog.PathName(), other + QStringLiteral("/take.wav"));
    const Stored stored = ReadStored();
    EXPECT_EQ(stored.directory, other);
    EXPECT_EQ(stored.file, "take.wav");
}

TEST_F(WaveFileDialogs, OpenAndSaveShareFolderNameAndType) {
    // A stored 3 is not a save type, so the save dialog starts on RIFF Wave. The answer then picks
    // type 2 and names "mix.wav".
    Store(out, "take.wav", 3);
    CWaveFileSaveDialog save(Services(), nullptr);
    ASSERT_TRUE(Run(save, ChooseFile("mix.wav", 2)));

    ZQApp::CCardSession session;
    // A fresh open dialog reads the folder, name and type that the save dialog stored.
    CWaveFileOpenDialog0 open(session, Services(), nullptr);
    EXPECT_EQ(open.directory().absolutePath(), out);
    EXPECT_EQ(NameBox(open), "mix.wav");
    EXPECT_EQ(open.FilterIndex(), 2);
}

TEST_F(WaveFileDialogs, TheProgramsRunnerShowsTheDialogModally) {
    // The program's own modal runner replaces the answering one, so the dialog is really shown and
    // blocks in its event loop.
    CModalFileDialogRunner modal;
    CWaveFileSaveDialog dialog(CFileDialogServices{harness.settings(), modal}, nullptr);
    dialog.setDirectory(out);
    bool wasShown = false;
    // A zero-delay timer fires only after the modal loop has started. This is the first point at
    // which the dialog can be checked and driven.
    QTimer::singleShot(0, &dialog, [&] {
        wasShown = dialog.isVisible() && QApplication::activeModalWidget() == &dialog;
        TypeFileName(dialog, "live");
        QTest::keyClick(dialog.FileNameBox(), Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.RunModal());
    EXPECT_TRUE(wasShown);
    // Nothing was stored, yet "live" gains ".wav", so RIFF Wave is the type in effect.
    EXPECT_EQ(dialog.PathName(), out + "/live.wav");
    EXPECT_EQ(ReadStored().file, "live.wav");
}

// ---------------------------------------------------------------------------------
// The open dialog and its panel, on a real card.

class OpenDialogPanel : public WaveFileDialogs {
protected:
    OpenDialogPanel() {
        // Opens a real card and its first song in the session for the panel to size against. Each
        // open dialog then starts in "out" on the first type.
        const QString root = harness.AddCard("card", AudioCard({{1, 1}}));
        EXPECT_TRUE(session.OpenCard(root.toStdString()).Succeeded());
        EXPECT_TRUE(session.OpenSong(1).Succeeded());
        Store(out, "", 1);
    }
    // A wave file in the output folder of 30 clusters' worth of MT1 blocks per channel.
    void WriteWave(const std::string& name, uint16_t channels, uint32_t rate = 44100) {
        // Silent samples, kFrames for each channel.
        const std::vector<int16_t> silence(size_t{kFrames} * channels, 0);
        zqtest::WriteWav(fs::path(out.toStdString()) / name, channels, rate, silence);
    }
    struct Panel {
        QString rate, channels, size, freeSpace;
    };
    // Selects `name` as the user types it and reads the panel.
    Panel Select(int targetChannels, const QString& name, int filterIndex = 0) {
        CWaveFileOpenDialog0 dialog(session, Services(), nullptr);
        dialog.SetChannelCount(targetChannels);
        Panel panel;
        Run(dialog, [&](QFileDialog& shown) {
            if (filterIndex > 0) {
                PickFilter(shown, filterIndex);
            }
            TypeFileName(shown, name);
            panel = {dialog.SamplingFrequencyBox()->text(), dialog.ChannelCountBox()->text(),
                     dialog.ConvertSizeBox()->text(), dialog.FreeSpaceBox()->text()};
            return static_cast<int>(QDialog::Rejected);
        });
        return panel;
    }

    // 30 × 1024 × 16 = 491,520 frames per channel.
    static constexpr uint32_t kFrames = 30 * 1024 * 16;  // 30 clusters of 1024 blocks
    ZQApp::CCardSession session;
};

// RIFF WAVE and AIFF first, as the save dialog has them, then every sound file the
// program reads and each kind of them, and every file last.
TEST_F(OpenDialogPanel, OffersEveryReadableTypeAndLabelsItsRows) {
    // Type indexes count from 1, so the number of parsed filters is the index of the last one,
    // "All Files". Storing it makes the dialog open on that type.
    const int allFiles = static_cast<int>(ParseFilterString(OpenFilterString(SoundFileFilters())).size());
    Store(out, "", allFiles);
    CWaveFileOpenDialog0 dialog(session, Services(), nullptr);
    const QStringList types = TypesShown(dialog);
    ASSERT_GE(types.size(), 8);
    EXPECT_EQ(types.mid(0, 3), (QStringList{"Windows RIFF Wave(*.wav)", "Apple AIFF Wave(*.aif)", "All Sound Files"}));
    for (const QString& kind : {QString("FLAC(*.flac)"), QString("Ogg Vorbis and Opus(*.ogg *.oga *.opus)"),
                                QString("MP3(*.mp3 *.mp2 *.mp1)"), QString("CAF(*.caf)"), QString("Wave64(*.w64)")}) {
        EXPECT_TRUE(types.contains(kind)) << kind.toStdString();
    }
    EXPECT_EQ(types.back(), "All Files(*.*)");
    EXPECT_EQ(dialog.FilterIndex(), allFiles);
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    QStringList labels;
    // Labels are collected in the order of the boxes, so the comparison below also checks the
    // order of the rows.
    for (QLabel* box : {dialog.SamplingFrequencyBox(), dialog.ChannelCountBox(), dialog.SampleFormatBox(),
                        dialog.FileTypeBox(), dialog.LengthBox(), dialog.ConvertSizeBox(), dialog.FreeSpaceBox()}) {
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->buddy() == box)
                labels << label->text();
        }
    }
    EXPECT_EQ(labels, (QStringList{"Sampling Frequency (Hz):", "Channel Count:", "Sample Format:", "File Type:",
                                   "Length:", "Convert Size (Bytes):", "Drive Free Space (Bytes):"}));
}

// The panel shows the file as it is, whatever its kind; the size is that of the take
// once converted for the song.
TEST_F(OpenDialogPanel, ShowsTheFilesTrueFormat) {
    if (!wavetest::IsToolInstalled("sox"))
        GTEST_SKIP() << "needs sox";
    const fs::path folder = out.toStdString();
    // sox makes a 48 kHz, two-channel, 24-bit FLAC file of 83.25 s, shown as "1:23.250". It also
    // makes a 96 kHz, six-channel, 32-bit float WAV file of 1.5 s, shown as "0:01.500".
    ASSERT_TRUE(wavetest::RunTool("sox -R -n -r 48000 -c 2 -b 24 " + wavetest::Quoted(folder / "mix.flac") +
                                  " synth 83.25 sine 440"));
    ASSERT_TRUE(wavetest::RunTool("sox -R -n -r 96000 -c 6 -e float -b 32 " + wavetest::Quoted(folder / "six.wav") +
                                  " synth 1.5 sine 440"));
    CWaveFileOpenDialog0 dialog(session, Services(), nullptr);
    dialog.SetChannelCount(2);
    Run(dialog, [&](QFileDialog& shown) {
        TypeFileName(shown, "mix.flac");
        EXPECT_EQ(dialog.SamplingFrequencyBox()->text(), "48000");
        EXPECT_EQ(dialog.ChannelCountBox()->text(), "2");
        EXPECT_EQ(dialog.SampleFormatBox()->text(), "24-bit");
        EXPECT_EQ(dialog.FileTypeBox()->text(), "FLAC");
        EXPECT_EQ(dialog.LengthBox()->text(), "1:23.250");
        TypeFileName(shown, "six.wav");
        EXPECT_EQ(dialog.ChannelCountBox()->text(), "6");
        EXPECT_EQ(dialog.SampleFormatBox()->text(), "32-bit float");
        EXPECT_EQ(dialog.FileTypeBox()->text(), "WAV");
        EXPECT_EQ(dialog.LengthBox()->text(), "0:01.500");
        return static_cast<int>(QDialog::Rejected);
    });
}

TEST_F(OpenDialogPanel, AMonoFileIntoAPairDoublesTheSize) {
    WriteWave("mono.wav", 1);
    // Into one cell, the size equals the frame count: 491,520 bytes, or 30 clusters of 16,384.
    // Into a pair it doubles to 983,040, while the panel still reports the file's own single
    // channel.
    EXPECT_EQ(Select(1, "mono.wav").size, "491,520") << "30 clusters of 16,384 bytes";
    const Panel panel = Select(2, "mono.wav");
    EXPECT_EQ(panel.rate, "44100");
    EXPECT_EQ(panel.channels, "1");
    EXPECT_EQ(panel.size, "983,040");
    EXPECT_TRUE(IsGroupedNumber(panel.freeSpace)) << panel.freeSpace.toStdString();
}

TEST_F(OpenDialogPanel, AStereoFileIntoOneCellHalvesTheSize) {
    WriteWave("stereo.wav", 2);
    // The size follows the target channel count, not the file's: a stereo file into a pair gives
    // 983,040, and into one cell gives 491,520.
    EXPECT_EQ(Select(2, "stereo.wav").size, "983,040");
    const Panel panel = Select(1, "stereo.wav");
    EXPECT_EQ(panel.channels, "2");
    EXPECT_EQ(panel.size, "491,520");
}

TEST_F(OpenDialogPanel, TheSizeIsThatOfTheConvertedTake) {
    WriteWave("48k.wav", 1, 48000);
    const Panel panel = Select(1, "48k.wav");
    EXPECT_EQ(panel.rate, "48000") << "shown as the file has it";
    // 491,520 × 44,100 / 48,000 = 451,584 frames. That is about 27.6 clusters of 16,384, rounded
    // up to 28, or 458,752 bytes.
    EXPECT_EQ(panel.size, "458,752") << "28 clusters: 491,520 frames at 48 kHz are 451,584 at 44.1 kHz";
}

TEST_F(OpenDialogPanel, WhatIsNoWaveFileLeavesTheFileRowsEmpty) {
    std::ofstream(fs::path(out.toStdString()) / "notes.txt") << "not a wave file at all\n";
    // Besides a text file, the names tried are a FIFO named like a wave file, a name with no file
    // behind it, and an empty name.
    ASSERT_EQ(::mkfifo((fs::path(out.toStdString()) / "pipe.wav").c_str(), 0600), 0);
    WriteWave("mono.wav", 1);
    for (const QString& name : {QString("notes.txt"), QString("pipe.wav"), QString("missing.wav"), QString()}) {
        const Panel panel =
            Select(1, name, static_cast<int>(ParseFilterString(OpenFilterString(SoundFileFilters())).size()));
        EXPECT_EQ(panel.rate, "") << name.toStdString();
        EXPECT_EQ(panel.channels, "") << name.toStdString();
        EXPECT_EQ(panel.size, "") << name.toStdString();
        EXPECT_TRUE(IsGroupedNumber(panel.freeSpace)) << "the card's free space is shown all the same";
    }
}

TEST_F(OpenDialogPanel, TheBoxesFollowTheSelection) {
    WriteWave("mono.wav", 1);
    std::ofstream(fs::path(out.toStdString()) / "notes.txt") << "text";
    // One dialog stays open while the selection moves, so the rows must be cleared, not just left
    // over from the first file.
    CWaveFileOpenDialog0 dialog(session, Services(), nullptr);
    Run(dialog, [&](QFileDialog& shown) {
        TypeFileName(shown, "mono.wav");
        EXPECT_EQ(dialog.ChannelCountBox()->text(), "1");
        TypeFileName(shown, "notes.txt");
        EXPECT_EQ(dialog.ChannelCountBox()->text(), "");
        EXPECT_EQ(dialog.ConvertSizeBox()->text(), "");
        return static_cast<int>(QDialog::Rejected);
    });
}

TEST_F(OpenDialogPanel, AFreeSpaceThatCannotBeQueriedLeavesItsBoxEmpty) {
    // Points the session's drive at a path that does not exist, so the free space cannot be
    // queried.
    session.Volume().drive = out.toStdString() + "/no-such-card";
    EXPECT_EQ(Select(1, "").freeSpace, "");
}

}  // namespace
