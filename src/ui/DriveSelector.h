#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <vector>

#include "ui/logic/MountTable.h"

namespace ZQWC {

class IFolderChooser;

// The drive selector: the mounted volumes, the card folders the user added, and a
// last entry "Other folder…" that asks for a folder and adds it. Every entry but the
// last carries its root folder as data.
class CDriveSelector : public QComboBox {
    Q_OBJECT
public:
    static const QString kOtherFolderText;
    enum EEntryKind { VolumeEntry, CardFolderEntry, OtherFolderEntry };

    CDriveSelector(IFolderChooser& folderChooser, QWidget* parent);

    // Lists the volumes, then those card folders that exist, then "Other folder…".
    // Nothing is selected afterwards.
    void Fill(const std::vector<CMountedVolume>& volumes, const QStringList& cardFolders);

    // The entry whose root is `root`, or -1.
    int FindRoot(const QString& root) const;
    // Selects an entry without telling anyone.
    void SelectEntry(int index);
    QString RootAt(int index) const;
    EEntryKind KindAt(int index) const;
    // The card folders as listed.
    QStringList CardFolders() const;
    // The root of the entry chosen last, or an empty text.
    QString ChosenRoot() const { return chosenIndex_ >= 0 ? RootAt(chosenIndex_) : QString(); }

    // Asks for a folder, as "Other folder…" does, and opens the card it lies in.
    void ChooseOtherFolder();

    // Opens the card that `folder` (or a file) lies in, as choosing it through "Other
    // folder…" does: its entry is selected, added first when missing, and DriveChosen
    // is sent.
    void OpenFolder(const QString& folder);

Q_SIGNALS:
    // The user chose an entry (again); `root` is its root folder.
    void DriveChosen(const QString& root);
    // A folder was added through "Other folder…".
    void CardFoldersChanged();

private:
    void OnActivated(int index);
    int AddCardFolder(const QString& root);
    int OtherFolderIndex() const { return count() - 1; }
    void UpdatePopupWidth();

    IFolderChooser& folderChooser_;
    int chosenIndex_ = -1;
};

}  // namespace ZQWC
