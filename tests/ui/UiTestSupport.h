#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "UiCards.h"
#include "support/TempDir.h"
#include "ui/FolderChooser.h"
#include "ui/ProgramSettings.h"
#include "ui/ZQWCDlg.h"
#include "ui/logic/IMessageSink.h"
#include "ui/logic/MountTable.h"

namespace zquitest {

// Keeps the messages instead of showing them.
class RecordingMessageSink : public ZQWC::IMessageSink {
public:
    void ShowWarning(const std::string& text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

// Answers the folder question with a prepared folder (empty: the user cancels).
class PreparedFolderChooser : public ZQWC::IFolderChooser {
public:
    QString ChooseFolder(QWidget*, const QString& startFolder) override {
        ++asked;
        lastStartFolder = startFolder;
        return answer;
    }
    QString answer;
    int asked = 0;
    QString lastStartFolder;
};

// The main dialog with its settings file in a fresh folder, the messages and the
// folder question captured, and the cards the test builds listed as volumes.
class DialogHarness {
public:
    DialogHarness();
    ~DialogHarness();

    // Builds a card below a new folder of the temporary folder and lists it as a
    // volume of the dialogs made afterwards; returns its root.
    QString AddCard(const std::string& name, const CB::Card& card);
    // A folder without any card data, listed as a volume.
    QString AddPlainFolder(const std::string& name);
    // A folder that exists, but is not listed.
    QString MakeFolder(const std::string& name);

    // The settings, message sink, folder chooser and volumes of this harness.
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
    std::vector<ZQWC::CMountedVolume> volumes;

private:
    zqtest::TempDir dir_;
    std::unique_ptr<ZQWC::CProgramSettings> settings_;
    std::unique_ptr<ZQWC::CZQWCDlg> dialog_;
};

}  // namespace zquitest
