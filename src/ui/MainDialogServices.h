#pragma once

#include <functional>
#include <vector>

#include "ui/logic/MountTable.h"

namespace ZQWC {

class CProgramSettings;
class IFileDialogRunner;
class IFolderChooser;
class IMessageSink;

// What the main dialog needs from outside: the program's settings, where messages go,
// how a folder is asked for, how the file dialogs are shown, and the mounted volumes.
// The program passes the real ones, the tests their own.
struct CMainDialogServices {
    CProgramSettings& settings;
    IMessageSink& messages;
    IFolderChooser& folderChooser;
    IFileDialogRunner& fileDialogs;
    std::function<std::vector<CMountedVolume>()> listVolumes = ListMountedVolumes;
};

}  // namespace ZQWC
