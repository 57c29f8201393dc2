#pragma once

#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "UiCards.h"
#include "support/TempDir.h"
#include "ui/FileDialogRunner.h"
#include "ui/FolderChooser.h"
#include "ui/ProgramSettings.h"
#include "ui/ZQWCDlg.h"
#include "ui/logic/IMessageSink.h"
#include "ui/logic/MountTable.h"

// Lets the tests' messages show texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace zquitest {

// Keeps the messages instead of showing them, and answers questions with prepared
// answers (OK once they run out).
class RecordingMessageSink : public ZQWC::IMessageSink {
public:
    struct Question {
        std::string text;
        std::string title;
    };
    void ShowWarning(const std::string& text, const std::string& detail) override {
        messages.push_back(text);
        details.push_back(detail);
    }
    bool AskOkCancel(const std::string& text, const std::string& title) override {
        questions.push_back({text, title});
        if (answers.empty()) {
            return true;
        }
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    // Answers with the next prepared choice (the first button once they run out).
    int AskChoice(const std::string& text, const std::string& title, const std::vector<std::string>& buttons) override {
        choiceQuestions.push_back({text, title});
        choiceButtons.push_back(buttons);
        if (choices.empty()) {
            return 0;
        }
        const int choice = choices.front();
        choices.erase(choices.begin());
        return choice;
    }
    std::vector<std::string> messages;
    std::vector<std::string> details;  // one for each message, empty when it had none
    std::vector<Question> questions;
    std::vector<bool> answers;
    std::vector<Question> choiceQuestions;
    std::vector<std::vector<std::string>> choiceButtons;
    std::vector<int> choices;
};

// Answers the folder question with a prepared folder (empty: the user cancels).
class PreparedFolderChooser : public ZQWC::IFolderChooser {
public:
    QString ChooseFolder(QWidget*, const QString& startFolder, ZQWC::EFolderUse use) override {
        ++asked;
        lastStartFolder = startFolder;
        lastUse = use;
        return answer;
    }
    QString answer;
    int asked = 0;
    QString lastStartFolder;
    ZQWC::EFolderUse lastUse = ZQWC::EFolderUse::Card;
};

// Answers each file dialog with the next prepared answer, without a modal loop; with no
// answer left the user cancels.
class AnsweringFileDialogRunner : public ZQWC::IFileDialogRunner {
public:
    using Answer = std::function<int(QFileDialog&)>;
    int Run(QFileDialog& dialog) override;
    std::vector<Answer> answers;
    int shown = 0;
};

// Answers as the user gives them: picks the filter of that 1-based index from the type
// list (0: leaves it), types the name into the file name box and confirms.
AnsweringFileDialogRunner::Answer ChooseFile(const QString& name, int filterIndex = 0);
AnsweringFileDialogRunner::Answer CancelDialog();
// Picks the filter of that 1-based index from the type list with the arrow keys.
void PickFilter(QFileDialog& dialog, int filterIndex);
// Replaces the text of the file name box by typing.
void TypeFileName(QFileDialog& dialog, const QString& name);
// Presses Save or Open; returns the dialog's result.
int PressAcceptButton(QFileDialog& dialog);

// Looks at the progress dialogs whenever one lets events through: the titles in the
// order they came, and whether the main dialog was disabled meanwhile. Presses Cancel
// in the dialog of a chosen title, and runs a test's action once inside the dialog of
// another: what happens while a conversion runs.
class ProgressWatcher {
public:
    explicit ProgressWatcher(const QWidget& mainDialog);
    void CancelIn(const QString& title) { cancelTitle_ = title; }
    void WhileIn(const QString& title, std::function<void()> action);

    QStringList titles;
    bool mainDialogEnabledMeanwhile = false;

private:
    void Look();

    const QWidget& mainDialog_;
    QTimer timer_;
    QString cancelTitle_;
    QString actionTitle_;
    std::function<void()> action_;
};

// The main dialog with its settings file in a fresh folder, the messages and the
// folder question captured, and the cards the test builds listed as volumes.
class DialogHarness {
public:
    DialogHarness();
    ~DialogHarness();

    // The harness's temporary folder.
    const std::filesystem::path& folder() const { return dir_.path(); }
    // Builds a card below a new folder of the temporary folder and lists it as a
    // volume of the dialogs made afterwards; returns its root.
    QString AddCard(const std::string& name, const CB::Card& card);
    // A folder without any card data, listed as a volume.
    QString AddPlainFolder(const std::string& name);
    // A folder that exists, but is not listed.
    QString MakeFolder(const std::string& name);

    // The settings, message sink, folder chooser and volumes of this harness; the volumes
    // as listed when the dialog asks.
    ZQWC::CMainDialogServices Services();
    // Makes the dialog (the last one is destroyed first).
    ZQWC::CZQWCDlg& Open();
    // Makes the dialog, shows it and waits until it is the active window.
    ZQWC::CZQWCDlg& OpenShown();
    ZQWC::CZQWCDlg& dialog() { return *dialog_; }
    void Close() { dialog_.reset(); }

    // As the user does it: picks the drive entry of `root` / the song entry with that
    // number in the selectors.
    void ChooseDrive(const QString& root);
    void ChooseOtherFolder();
    void ChooseSong(uint16_t number);
    void Click(int row, int track);  // both from 1

    ZQWC::CProgramSettings& settings() { return *settings_; }
    QString settingsFile() const;
    RecordingMessageSink messages;
    PreparedFolderChooser folderChooser;
    // Stand in for the desktop: nothing is opened and nothing dragged unless a test
    // says what to do.
    std::function<void(const QString&)> openFolder = [](const QString&) {};
    std::function<void(QWidget*, QMimeData*)> dragFiles = [](QWidget*, QMimeData* data) { delete data; };
    AnsweringFileDialogRunner fileDialogs;
    std::vector<ZQWC::CMountedVolume> volumes;
    // The summaries of card backups shown (text and detail) and the answer to them (true:
    // open the folder).
    std::vector<std::pair<QString, QString>> backupSummaries;
    bool openBackupFolder = false;

private:
    zqtest::TempDir dir_;
    std::unique_ptr<ZQWC::CProgramSettings> settings_;
    std::unique_ptr<ZQWC::CZQWCDlg> dialog_;
};

}  // namespace zquitest
