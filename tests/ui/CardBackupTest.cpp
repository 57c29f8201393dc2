// "Back Up Whole Card…" from the File menu on the offscreen platform: the folder asked
// for, the files written, the summary and the folder opened from it, a second run, a
// cancel during the run, and no card open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <string>

#include "../backup/BackupCards.h"
#include "UiTestSupport.h"
#include "ui/CardBackup.h"
#include "ui/FolderChooser.h"
#include "ui/ProgressDlg.h"
#include "ui/ZQWCDlg.h"

namespace {

namespace fs = std::filesystem;
using zquitest::DialogHarness;

// Returns the dialog's back-up action only when its text is kBackUpEntryText. A missing or
// relabelled entry gives nullptr, and the test fails at its ASSERT_NE.
QAction* BackUpEntry(ZQWC::CZQWCDlg& dialog) {
    QAction* entry = dialog.BackUpCardAction();
    return entry != nullptr && entry->text() == ZQWC::CZQWCDlg::kBackUpEntryText ? entry : nullptr;
}

// Lists every regular file below root, at any depth, as a path relative to root such as "0001
// Night_Drive_/0001_01_01.wav". Folders themselves are not listed. The sort makes the result
// comparable with a literal vector. A root that does not exist makes the iterator throw.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), root).string());
        }
    }
    // Directory iteration order is unspecified, so the listing is sorted before it is compared.
    std::sort(files.begin(), files.end());
    return files;
}

// Each test gets a fresh DialogHarness. `out` is only a path under the harness folder: SetUp does
// not create it, so the backup is what makes it. WithoutACardNothingIsAsked relies on that when it
// checks that `out` does not exist.
class CardBackupWindow : public ::testing::Test {
protected:
    void SetUp() override { out = harness.folder() / "backup"; }

    // The card is built before the dialog is pointed at its folder, so OpenCardFolder finds it
    // complete. `repeats` goes to BuildBackupCard unchanged.
    ZQWC::CZQWCDlg& OpenCard(uint32_t repeats = 1) {
        const fs::path card = harness.folder() / "card";
        backuptest::BuildBackupCard(card, repeats);
        ZQWC::CZQWCDlg& dialog = harness.OpenShown();
        dialog.OpenCardFolder(QString::fromStdString(card.string()));
        return dialog;
    }

    DialogHarness harness;
    fs::path out;
};

TEST_F(CardBackupWindow, TheMenuEntryWritesEveryFileAndTheSummaryOpensTheFolder) {
    ZQWC::CZQWCDlg& dialog = OpenCard();
    QAction* entry = BackUpEntry(dialog);
    ASSERT_NE(entry, nullptr);
    // The folder chooser answers with `out`, and the summary is told to open the folder.
    // openFolder records each folder it is asked to open instead of opening it.
    harness.folderChooser.answer = QString::fromStdString(out.string());
    harness.openBackupFolder = true;
    QStringList opened;
    harness.openFolder = [&opened](const QString& folder) { opened << folder; };
    // Triggering the menu action runs the same path as choosing the entry from the File menu.
    entry->trigger();

    EXPECT_EQ(harness.folderChooser.asked, 1);
    // The first backup has no earlier folder to start from, so the chooser starts in the home
    // folder.
    EXPECT_EQ(harness.folderChooser.lastStartFolder, QDir::homePath()) << "no backup before";
    EXPECT_EQ(harness.folderChooser.lastUse, ZQWC::EFolderUse::Backup);
    EXPECT_TRUE(harness.messages.messages.empty());
    // Every take on the card is copied into its song's folder, and manifest.json sits beside them.
    // That is four takes, matching "4 written" below.
    EXPECT_EQ(FilesBelow(out),
              (std::vector<std::string>{"0001 Night_Drive_/0001_01_01.wav", "0001 Night_Drive_/0001_03_02.wav",
                                        "0001 Night_Drive_/0001_05_01.wav", "0002 Four Track/0002_02_01.wav",
                                        "manifest.json"}));
    ASSERT_EQ(harness.backupSummaries.size(), 1u);
    EXPECT_EQ(harness.backupSummaries[0].first, "Card backed up: 4 written, 0 skipped, 0 failed.");
    EXPECT_EQ(harness.backupSummaries[0].second, QString::fromStdString(out.string()));
    EXPECT_EQ(opened, QStringList{QString::fromStdString(out.string())});
    // The main dialog is disabled while the backup runs and must be enabled again afterwards.
    EXPECT_TRUE(dialog.isEnabled()) << "the main dialog is enabled again";

    // Again, without opening the folder: everything is there already.
    harness.openBackupFolder = false;
    // The second run goes into the same folder. Every file is already there, so all four count as
    // skipped. With openBackupFolder false, `opened` stays at one entry.
    dialog.OnBackUpWholeCard();
    EXPECT_EQ(harness.folderChooser.lastStartFolder, QString::fromStdString(out.string()))
        << "the folder dialog starts where the last backup went";
    ASSERT_EQ(harness.backupSummaries.size(), 2u);
    EXPECT_EQ(harness.backupSummaries[1].first, "Card backed up: 0 written, 4 skipped, 0 failed.");
    EXPECT_EQ(opened.size(), 1);

    // A folder dialog cancelled does nothing.
    harness.folderChooser.answer.clear();
    dialog.OnBackUpWholeCard();
    EXPECT_EQ(harness.backupSummaries.size(), 2u);
}

// A manifest that cannot be written is named as such: the summary does not send the user to it.
TEST_F(CardBackupWindow, AManifestNotWrittenIsSaidSo) {
    ZQWC::CZQWCDlg& dialog = OpenCard();
    // A folder named manifest.json means the manifest file cannot be written there. The takes
    // themselves still go through.
    fs::create_directories(out / "manifest.json");  // nothing can replace a folder
    harness.folderChooser.answer = QString::fromStdString(out.string());
    dialog.OnBackUpWholeCard();

    ASSERT_EQ(harness.backupSummaries.size(), 1u);
    // The failure is in the manifest only, so the counts still read 0 failed while the headline
    // says "with failures".
    EXPECT_EQ(harness.backupSummaries[0].first, "Card backed up with failures: 4 written, 0 skipped, 0 failed.");
    const QString detail = harness.backupSummaries[0].second;
    EXPECT_FALSE(detail.contains("Every failure is listed")) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("The manifest could not be written (") +
                                QString::fromStdString((out / "manifest.json").string())))
        << detail.toStdString();
    EXPECT_TRUE(detail.endsWith("); it does not record this run.")) << detail.toStdString();
}

TEST_F(CardBackupWindow, CancelInTheProgressDialogLeavesOnlyWholeFiles) {
    // This card is built with 600 repeats rather than the default of 1.
    ZQWC::CZQWCDlg& dialog = OpenCard(600);
    harness.folderChooser.answer = QString::fromStdString(out.string());
    bool progressShown = false;
    // Presses Cancel in the progress dialog once it is up.
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Once it names the file being written.
            if (auto* progress = qobject_cast<ZQWC::CProgressDlg*>(widget);
                progress && progress->isVisible() && !progress->Detail().isEmpty()) {
                progressShown = true;
                // While the progress dialog is up, the main dialog must be disabled.
                EXPECT_FALSE(dialog.isEnabled()) << "the main dialog waits for the backup";
                progress->CancelButton()->click();
                canceller.stop();
            }
        }
    });
    canceller.start(20);
    // What the progress dialog says meanwhile: a fixed title, the song and cell on its line.
    QStringList titles;
    QStringList details;
    // With a 0 ms interval the watcher fires on every pass of the event loop that the running
    // backup keeps turning. It collects each title and detail the progress dialog shows.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<ZQWC::CProgressDlg*>(widget); progress && progress->isVisible()) {
                titles << progress->windowTitle();
                details << progress->Detail();
            }
        }
    });
    watcher.start(0);
    // OnBackUpWholeCard returns only once the backup has ended. Both timers fire inside it, and
    // the checks below see the final state.
    dialog.OnBackUpWholeCard();
    watcher.stop();

    EXPECT_TRUE(progressShown);
    // After duplicates are removed, a title that never changed leaves exactly one entry:
    // kBackupTitle.
    titles.removeDuplicates();
    EXPECT_EQ(titles, QStringList{ZQWC::kBackupTitle});
    // Details are empty before the first file is named. Dropping them makes details.first() the
    // first named line, which starts with the song folder and "cell".
    details.removeAll(QString());
    ASSERT_FALSE(details.isEmpty());
    EXPECT_TRUE(details.first().startsWith("0001 Night_Drive_, cell ")) << details.first().toStdString();
    ASSERT_EQ(harness.backupSummaries.size(), 1u);
    EXPECT_TRUE(harness.backupSummaries[0].first.startsWith("Backup cancelled: "))
        << harness.backupSummaries[0].first.toStdString();
    EXPECT_TRUE(harness.backupSummaries[0].first.contains("not backed up"));
    // A file name beginning with '.' counts as a temporary file here. None may remain after the
    // cancel.
    for (const std::string& file : FilesBelow(out)) {
        EXPECT_NE(fs::path(file).filename().string()[0], '.') << "no temporary file is left: " << file;
    }
    EXPECT_TRUE(dialog.isEnabled());
}

TEST_F(CardBackupWindow, WithoutACardNothingIsAsked) {
    ZQWC::CZQWCDlg& dialog = harness.OpenShown();
    // The folder is made by the harness and holds no card.
    dialog.OpenCardFolder(QString::fromStdString(harness.MakeFolder("plain").toStdString()));
    harness.messages.messages.clear();
    harness.folderChooser.answer = QString::fromStdString(out.string());
    dialog.OnBackUpWholeCard();
    // Without a card the folder chooser is never shown. One message is given, no summary is made,
    // and `out` is never created.
    EXPECT_EQ(harness.folderChooser.asked, 0);
    EXPECT_EQ(harness.messages.messages.size(), 1u);
    EXPECT_TRUE(harness.backupSummaries.empty());
    EXPECT_FALSE(fs::exists(out));
}

// The real folder dialog asked for a backup folder: its own title, a button to make a
// folder, and a new folder's name typed into it is taken as it is (the backup makes it).
TEST(BackupFolderDialog, HasItsOwnTitleAndTakesAFolderNotMadeYet) {
    // Uses the real CFolderDialogChooser and QFileDialog, not the harness's answering chooser.
    DialogHarness harness;
    const QString start = harness.MakeFolder("start");
    harness.MakeFolder("start/old");
    struct Case {
        QString typed;
        QString expected;
    };
    // The cases are a name that does not exist yet, an existing subfolder "old", and an absolute
    // path. A relative name is joined to `start` with "/", for example "new backup" gives start +
    // "/new backup".
    const Case cases[] = {
        {QStringLiteral("new backup"), start + QStringLiteral("/new backup")},
        {QStringLiteral("old"), start + QStringLiteral("/old")},
        {start + QStringLiteral("/elsewhere"), start + QStringLiteral("/elsewhere")},
    };
    for (const Case& c : cases) {
        QString title;
        bool newFolderButton = false;
        // The zero-delay timer runs once ChooseFolder has entered the modal dialog's event loop.
        // It reads the title and the new-folder button, types the case's name into the file name
        // field and accepts.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            auto* button = dialog->findChild<QWidget*>(QStringLiteral("newFolderButton"));
            // The button counts only if it exists, would be visible when the dialog is shown and
            // is enabled.
            newFolderButton = button != nullptr && button->isVisibleTo(dialog) && button->isEnabled();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(c.typed);
            static_cast<QDialog*>(dialog)->accept();  // as the Choose button does
            // If the accept was refused and the dialog is still open, rejecting it lets
            // ChooseFolder return. The test then fails on the returned value.
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        ZQWC::CFolderDialogChooser chooser;
        EXPECT_EQ(chooser.ChooseFolder(nullptr, start, ZQWC::EFolderUse::Backup), c.expected) << c.typed.toStdString();
        EXPECT_EQ(title, "Choose a Folder for the Backup");
        EXPECT_TRUE(newFolderButton);
    }
    // Choosing "new backup" returns its path but creates no folder; making it is left to the
    // backup.
    EXPECT_FALSE(fs::exists((start + QStringLiteral("/new backup")).toStdString())) << "the dialog makes nothing";
}

}  // namespace
