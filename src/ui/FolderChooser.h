#pragma once

#include <QString>

class QWidget;

namespace ZQWC {

// What the folder is asked for.
enum class EFolderUse {
    Card,    // an existing card, or a copy of one
    Backup,  // where a backup goes: may be a folder still to be made
};

// Asks the user for a folder: a card, or a copy of one.
class IFolderChooser {
public:
    virtual ~IFolderChooser() = default;
    // The chosen folder, or an empty text when the user cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& startFolder, EFolderUse use) = 0;
};

// The toolkit's folder dialog. For a backup it has its own title and also takes the name
// of a folder not made yet, typed in the folder it shows.
class CFolderDialogChooser : public IFolderChooser {
public:
    static constexpr const char* kCardTitle = "Choose the Folder of a Memory Card";
    static constexpr const char* kBackupTitle = "Choose a Folder for the Backup";

    QString ChooseFolder(QWidget* parent, const QString& startFolder, EFolderUse use) override;
};

}  // namespace ZQWC
