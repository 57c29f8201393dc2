#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ZQWC {

class CProgramSettings;
class IFolderChooser;
class IMessageSink;

// What the window program's backup of a whole card needs from outside; the program
// passes the real ones, the tests their own.
struct CCardBackupServices {
    CProgramSettings& settings;  // where the last backup went, to start there again
    IFolderChooser& folderChooser;
    IMessageSink& messages;
    // Shows the summary at the end with a button that opens the backup folder; true when
    // the user chose that button.
    std::function<bool(QWidget* parent, const QString& text, const QString& detail)> showSummary;
    // Opens a folder in the desktop's file manager.
    std::function<void(const QString& folder)> openFolder;
};

inline constexpr const char* kBackupTitle = "Backing up card...";

// Backs up every recorded cell of every song of the card at `cardRoot`: asks for the
// backup folder (starting at the last one, else the home folder), runs under one progress dialog for the whole card
// (Cancel stops it and leaves only whole files), then shows the summary, from which the folder can be opened. A folder
// or card that cannot be used is a warning, and nothing is written.
void RunCardBackup(QWidget* parent, const QString& cardRoot, const CCardBackupServices& services);

// The summary box: the text, the detail as its secondary text, and the buttons "Open
// Folder" and OK; true for "Open Folder".
bool ShowBackupSummary(QWidget* parent, const QString& text, const QString& detail);

}  // namespace ZQWC
