/*
 * Drives the main dialog's tests as a user would: file dialogs are answered by typing into and
 * clicking the toolkit's own widgets, a zero-interval timer looks at progress dialogs while work
 * runs, and DialogHarness builds cards in a temporary folder, lists them as volumes and gives the
 * dialog services that record what it shows. A dialog must be made with Open or OpenShown before
 * ChooseDrive, ChooseOtherFolder, ChooseSong or Click, which all reach through dialog_.
 */
#include "UiTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "ui/DriveSelector.h"
#include "ui/ProgressDlg.h"

namespace zquitest {

using namespace ZQWC;

// Counts every dialog shown, including one cancelled because no answer is left; answers are used
// first in, first out, each once.
int AnsweringFileDialogRunner::Run(QFileDialog& dialog) {
    ++shown;
    if (answers.empty()) {
        return QDialog::Rejected;
    }
    const Answer answer = answers.front();
    answers.erase(answers.begin());
    return answer(dialog);
}

// Steps with the arrow keys until the 0-based current index equals the 1-based filterIndex minus
// one, so the dialog reacts as to a user's pick; an index above the list's count fails before the
// loop. A failed ASSERT returns from this function only, not from the test that called it.
void PickFilter(QFileDialog& dialog, int filterIndex) {
    // The toolkit's name for the file dialog's type list.
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_LE(filterIndex, types->count());
    while (types->currentIndex() != filterIndex - 1) {
        QTest::keyClick(types, types->currentIndex() < filterIndex - 1 ? Qt::Key_Down : Qt::Key_Up);
    }
}

// Select-all then Backspace empties the box first, so the name replaces any suggested name instead
// of being added to it.
void TypeFileName(QFileDialog& dialog, const QString& name) {
    // The toolkit's name for the file dialog's name box.
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, name);
}

// Save is tried before Open, so one helper serves both kinds of dialog; a disabled accept button
// fails the expectation but is still clicked, and the result returned is whatever the dialog holds
// afterwards.
int PressAcceptButton(QFileDialog& dialog) {
    // The toolkit's name for the box of the Save or Open and Cancel buttons.
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    EXPECT_NE(buttons, nullptr);
    if (buttons == nullptr) {
        return QDialog::Rejected;
    }
    QPushButton* accept = buttons->button(QDialogButtonBox::Save);
    if (accept == nullptr) {
        accept = buttons->button(QDialogButtonBox::Open);
    }
    EXPECT_NE(accept, nullptr);
    if (accept != nullptr) {
        EXPECT_TRUE(accept->isEnabled()) << "the dialog does not take "
                                         << dialog.selectedFiles().join(' ').toStdString();
        accept->click();
    }
    return dialog.result();
}

// The answer picks a filter only for an index above 0, then types the name and confirms.
AnsweringFileDialogRunner::Answer ChooseFile(const QString& name, int filterIndex) {
    return [name, filterIndex](QFileDialog& dialog) {
        if (filterIndex > 0) {
            PickFilter(dialog, filterIndex);
        }
        TypeFileName(dialog, name);
        return PressAcceptButton(dialog);
    };
}

// Returns Rejected without touching the dialog, the result a press of Cancel gives.
AnsweringFileDialogRunner::Answer CancelDialog() {
    return [](QFileDialog&) { return static_cast<int>(QDialog::Rejected); };
}

// A zero-interval timer fires each time the event loop runs, so Look runs whenever a progress
// dialog lets events through during the work.
ProgressWatcher::ProgressWatcher(const QWidget& mainDialog) : mainDialog_(mainDialog) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
}

// Only one action is held; a second call replaces the first if it has not run yet.
void ProgressWatcher::WhileIn(const QString& title, std::function<void()> action) {
    actionTitle_ = title;
    action_ = std::move(action);
}

// Scans every top-level widget for a visible CProgressDialog. A title is added only when it
// differs from the last one, so looks at A, A, B, A give A, B, A; the enabled flag is ORed, so one
// look with the main dialog enabled keeps it true.
void ProgressWatcher::Look() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<CProgressDialog*>(window);
        if (progress == nullptr || !progress->isVisible()) {
            continue;
        }
        const QString title = progress->windowTitle();
        if (titles.isEmpty() || titles.back() != title) {
            titles << title;
        }
        mainDialogEnabledMeanwhile |= mainDialog_.isEnabled();
        // Cancel is pressed only while the dialog is not yet cancelled, so later looks do not
        // click it again.
        if (title == cancelTitle_ && !progress->Cancelled()) {
            QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
        }
        if (title == actionTitle_ && action_) {
            // Once: the action may let events through itself.
            const std::function<void()> action = std::exchange(action_, nullptr);
            action();
        }
    }
}

// dir_ is declared before settings_, so the temporary folder exists when the settings file path is
// formed inside it.
DialogHarness::DialogHarness()
    : settings_(std::make_unique<CProgramSettings>(QString::fromStdString((dir_.path() / "zqwc.ini").string()))) {}

DialogHarness::~DialogHarness() = default;

QString DialogHarness::settingsFile() const { return QString::fromStdString((dir_.path() / "zqwc.ini").string()); }

// Each card is listed as a removable vfat volume; the dialog gets a copy of the list every time it
// asks, so a card added after Open shows up on the next listing.
QString DialogHarness::AddCard(const std::string& name, const CB::Card& card) {
    const std::string root = (dir_.path() / name).string();
    std::string error;
    EXPECT_TRUE(CB::Build(root, card, &error)) << error;
    volumes.push_back({root, "vfat", EVolumeKind::Removable});
    return QString::fromStdString(root);
}

// Listed as a fixed ext4 volume, unlike the removable cards.
QString DialogHarness::AddPlainFolder(const std::string& name) {
    const QString root = MakeFolder(name);
    volumes.push_back({root.toStdString(), "ext4", EVolumeKind::Fixed});
    return root;
}

QString DialogHarness::MakeFolder(const std::string& name) {
    const std::filesystem::path root = dir_.path() / name;
    std::filesystem::create_directories(root);
    return QString::fromStdString(root.string());
}

// The lambdas capture this, so the services must not outlive the harness; backupSummary records
// each summary and answers with openBackupFolder as it is at the moment of the call.
CMainDialogServices DialogHarness::Services() {
    // The machine's sound system is left alone: the tests say whether there is an output.
    CMainDialogServices services{*settings_,
                                 messages,
                                 folderChooser,
                                 fileDialogs,
                                 [this] { return volumes; },
                                 [this](const QString& folder) { openFolder(folder); },
                                 [this](QWidget* source, QMimeData* data) { dragFiles(source, data); },
                                 [] { return std::string("No audio output is available on this computer."); }};
    services.backupSummary = [this](QWidget*, const QString& text, const QString& detail) {
        backupSummaries.emplace_back(text, detail);
        return openBackupFolder;
    };
    return services;
}

CZQWCDlg& DialogHarness::Open() {
    // The old dialog is destroyed before the new one is made, so two dialogs never exist at once.
    dialog_.reset();
    dialog_ = std::make_unique<CZQWCDlg>(Services());
    return *dialog_;
}

CZQWCDlg& DialogHarness::OpenShown() {
    Open();
    dialog_->show();
    dialog_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    return *dialog_;
}

// setCurrentIndex does not emit activated, which the toolkit sends only for a user's pick, so it
// is emitted by hand for the dialog to react as to a user.
void DialogHarness::ChooseDrive(const QString& root) {
    CDriveSelector* selector = dialog_->DriveSelector();
    const int index = selector->FindRoot(root);
    ASSERT_GE(index, 0) << root.toStdString() << " is not listed";
    selector->setCurrentIndex(index);
    Q_EMIT selector->activated(index);
}

// The other-folder entry is expected last in the list; the ASSERT stops here when it is not.
void DialogHarness::ChooseOtherFolder() {
    CDriveSelector* selector = dialog_->DriveSelector();
    const int index = selector->count() - 1;
    ASSERT_EQ(selector->itemText(index), CDriveSelector::kOtherFolderText);
    selector->setCurrentIndex(index);
    Q_EMIT selector->activated(index);
}

void DialogHarness::ChooseSong(uint16_t number) {
    QComboBox* selector = dialog_->SongSelector();
    // Songs are found by their item data, the number as uint, not by the text shown.
    const int index = selector->findData(QVariant::fromValue(static_cast<uint>(number)));
    ASSERT_GE(index, 0) << "song " << number << " is not listed";
    selector->setCurrentIndex(index);
    Q_EMIT selector->activated(index);
}

// Row and track are 1-based here and 0-based in the matrix; the click lands on the cell's centre.
void DialogHarness::Click(int row, int track) {
    CTrackButton* cell = dialog_->Matrix().Cell(row - 1, track - 1);
    QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
}

}  // namespace zquitest
