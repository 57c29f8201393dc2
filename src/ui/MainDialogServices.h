#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "ui/CardBackup.h"
#include "ui/logic/MountTable.h"

class QMimeData;
class QWidget;

namespace ZQWC {

class CProgramSettings;
class IFileDialogRunner;
class IFolderChooser;
class IMessageSink;

// Opens `folder` in the desktop's file manager.
void OpenFolderOnDesktop(const QString& folder);
// Lets the user drag `files` (taken over) from `source` to where they drop them;
// returns when the drag is over.
void DragFilesOut(QWidget* source, QMimeData* files);

// Why the system has no sound output for the program, or an empty text (CellPlayback.cpp).
std::string SystemAudioOutputProblem();

// What the main dialog needs from outside: the program's settings, where messages go,
// how a folder is asked for, how the file dialogs are shown, the mounted volumes, how a
// folder is opened on the desktop, how files are dragged out, why no sound can be played
// (an empty text when an audio output exists) and the summary box at the end of a card
// backup. The program passes the real ones, the tests their own.
struct CMainDialogServices {
    CProgramSettings& settings;
    IMessageSink& messages;
    IFolderChooser& folderChooser;
    IFileDialogRunner& fileDialogs;
    std::function<std::vector<CMountedVolume>()> listVolumes = ListMountedVolumes;
    std::function<void(const QString&)> openFolder = OpenFolderOnDesktop;
    std::function<void(QWidget*, QMimeData*)> dragFiles = DragFilesOut;
    std::function<std::string()> audioOutputProblem = SystemAudioOutputProblem;
    std::function<bool(QWidget*, const QString&, const QString&)> backupSummary = ShowBackupSummary;
};

}  // namespace ZQWC
