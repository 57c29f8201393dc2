#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "ui/CardBackup.h"
#include "ui/logic/MountTable.h"

class QUrl;
class QWidget;

namespace ZQWC {

class CProgramSettings;
class IFileDialogRunner;
class IFolderChooser;
class IMessageSink;

// What the main dialog needs from outside: the program's settings, where messages go,
// how a folder is asked for, how the file dialogs are shown, the mounted volumes, and
// the end of a card backup: its summary box and the file manager it may open.
// The program passes the real ones, the tests their own.
struct CMainDialogServices {
    CProgramSettings& settings;
    IMessageSink& messages;
    IFolderChooser& folderChooser;
    IFileDialogRunner& fileDialogs;
    std::function<std::vector<CMountedVolume>()> listVolumes = ListMountedVolumes;
    std::function<bool(QWidget*, const QString&, const QString&)> backupSummary = ShowBackupSummary;
    std::function<bool(const QUrl&)> openUrl = OpenInFileManager;
};

}  // namespace ZQWC
