/*
 * A combo box listing mounted volumes, then card folders, then a last "Other folder…" entry. Each
 * entry's root and kind are stored as item data under user roles. chosenIndex_ remembers the entry
 * chosen last, so that activating "Other folder…" can put the box back to it. A user's pick or an
 * opened folder sends DriveChosen, and a newly added card folder also sends CardFoldersChanged.
 */
#include "ui/DriveSelector.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

#include "ui/FolderChooser.h"
#include "ui/logic/CardFolder.h"

namespace ZQWC {

namespace {

// Item data roles: the root text under kRootRole and the EEntryKind under kKindRole. The tooltip
// role repeats the root.
constexpr int kRootRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// A fixed volume, or any kind not listed, gets the hard disk icon.
QStyle::StandardPixmap VolumeIcon(EVolumeKind kind) {
    switch (kind) {
    case EVolumeKind::Removable:
        return QStyle::SP_DriveFDIcon;
    case EVolumeKind::Network:
        return QStyle::SP_DriveNetIcon;
    case EVolumeKind::Fixed:
        break;
    }
    return QStyle::SP_DriveHDIcon;
}

}  // namespace

const QString CDriveSelector::kOtherFolderText = QStringLiteral("Other folder\u2026");

CDriveSelector::CDriveSelector(IFolderChooser& folderChooser, QWidget* parent)
    : QComboBox(parent), folderChooser_(folderChooser) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(this, &QComboBox::activated, this, &CDriveSelector::OnActivated);
}

// Saved card folders that are no longer directories are dropped, and the rest are normalized.
// AddCardFolder skips any root already listed, so a folder equal to a volume root or to an earlier
// folder appears once. The box ends with nothing selected and no tooltip.
void CDriveSelector::Fill(const std::vector<CMountedVolume>& volumes, const QStringList& cardFolders) {
    clear();
    for (const CMountedVolume& volume : volumes) {
        const QString root = QString::fromStdString(volume.root);
        addItem(style()->standardIcon(VolumeIcon(volume.kind)), root);
        setItemData(count() - 1, root, kRootRole);
        setItemData(count() - 1, VolumeEntry, kKindRole);
        setItemData(count() - 1, root, Qt::ToolTipRole);
    }
    addItem(style()->standardIcon(QStyle::SP_DirOpenIcon), kOtherFolderText);
    setItemData(count() - 1, OtherFolderEntry, kKindRole);
    for (const QString& folder : cardFolders) {
        if (QFileInfo(folder).isDir()) {
            AddCardFolder(QString::fromStdString(NormalizeFolder(folder.toStdString())));
        }
    }
    UpdatePopupWidth();
    SelectEntry(-1);
}

// The "Other folder…" entry is skipped because it has no root. An empty root never matches.
int CDriveSelector::FindRoot(const QString& root) const {
    if (root.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < count(); ++i) {
        if (KindAt(i) != OtherFolderEntry && RootAt(i) == root) {
            return i;
        }
    }
    return -1;
}

// chosenIndex_ is kept apart from the current index because activating "Other folder…" moves the
// current index onto that entry.
void CDriveSelector::SelectEntry(int index) {
    chosenIndex_ = index;
    setCurrentIndex(index);
    setToolTip(index >= 0 ? RootAt(index) : QString());
}

QString CDriveSelector::RootAt(int index) const { return itemData(index, kRootRole).toString(); }

CDriveSelector::EEntryKind CDriveSelector::KindAt(int index) const {
    return static_cast<EEntryKind>(itemData(index, kKindRole).toInt());
}

QStringList CDriveSelector::CardFolders() const {
    QStringList folders;
    for (int i = 0; i < count(); ++i) {
        if (KindAt(i) == CardFolderEntry) {
            folders.append(RootAt(i));
        }
    }
    return folders;
}

// Choosing the entry already chosen sends DriveChosen again.
void CDriveSelector::OnActivated(int index) {
    if (index < 0) {
        return;
    }
    if (KindAt(index) == OtherFolderEntry) {
        ChooseOtherFolder();
        return;
    }
    SelectEntry(index);
    Q_EMIT DriveChosen(RootAt(index));
}

void CDriveSelector::ChooseOtherFolder() {
    // Until a folder is chosen the selector shows what it showed before.
    const int previous = chosenIndex_;
    SelectEntry(previous);
    // The folder chooser starts at the root chosen last, or at the home folder when nothing was
    // chosen.
    const QString start = previous >= 0 ? RootAt(previous) : QDir::homePath();
    const QString chosen = folderChooser_.ChooseFolder(window(), start, EFolderUse::Card);
    if (!chosen.isEmpty()) {
        OpenFolder(chosen);
    }
}

void CDriveSelector::OpenFolder(const QString& folder) {
    // Any path inside a card is reduced to the card's root first, so opening a file or a subfolder
    // selects the card's entry. CardFoldersChanged is sent only when a new entry was added, while
    // DriveChosen is always sent.
    const QString root = QString::fromStdString(CardRootOfPath(folder.toStdString()));
    int index = FindRoot(root);
    if (index < 0) {
        index = AddCardFolder(root);
        Q_EMIT CardFoldersChanged();
    }
    SelectEntry(index);
    Q_EMIT DriveChosen(root);
}

int CDriveSelector::AddCardFolder(const QString& root) {
    const int existing = FindRoot(root);
    if (existing >= 0) {
        return existing;
    }
    // New folders go just above "Other folder…", so that entry stays last, as OtherFolderIndex
    // needs. For example, with two volumes the folder goes in at 2 and "Other folder…" moves to 3.
    const int index = OtherFolderIndex();
    insertItem(index, style()->standardIcon(QStyle::SP_DirIcon), root);
    setItemData(index, root, kRootRole);
    setItemData(index, CardFolderEntry, kKindRole);
    setItemData(index, root, Qt::ToolTipRole);
    UpdatePopupWidth();
    return index;
}

void CDriveSelector::UpdatePopupWidth() {
    // The popup is at least as wide as the box, and as wide as the longest text plus its icon and
    // a 40-pixel margin.
    int widest = width();
    const QFontMetrics metrics(font());
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)) + iconSize().width() + 40);
    }
    view()->setMinimumWidth(widest);
}

}  // namespace ZQWC
