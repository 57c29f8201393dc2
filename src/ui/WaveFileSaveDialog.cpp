/*
 * Runs the export's save dialog. It shows the free space of the folder in view, keeps the default
 * suffix in step with the chosen type, and keeps the name the user typed when a click in the list
 * would put a folder, or a link to one, into the name box. lastTypedName_ holds the last name seen
 * in the box that named no folder. OnSelectionChanged records it, and both RestoreNameOverLink and
 * the link case of OnSelectionChanged put it back.
 */
#include "ui/WaveFileSaveDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include "app/OutputNames.h"
#include "ui/logic/FileKinds.h"
#include "ui/logic/WaveFileFilters.h"

namespace ZQWC {

const QString CWaveFileSaveDialog::kFreeSpaceLabel = QStringLiteral("Drive Free Space (Bytes):");

CWaveFileSaveDialog::CWaveFileSaveDialog(CFileDialogServices services, QWidget* parent)
    : CWaveFileDialog(services, AcceptSave, SaveFilterString(), parent) {
    setFileMode(AnyFile);
    setOption(DontConfirmOverwrite);
    freeSpace_ = AddPanelRow(kFreeSpaceLabel);
    const int filterIndex = SaveFilterIndex(StoredPreferences().filter);
    setDefaultSuffix(QString::fromStdString(ZQWC::DefaultExtension(filterIndex)));
    ApplyStartValues(filterIndex);
}

void CWaveFileSaveDialog::OnOpen() { ShowFreeSpace(freeSpace_, CurrentFolder().toStdString()); }

void CWaveFileSaveDialog::OnFolderChanged(const QString& folder) {
    RestoreNameOverLink(CurrentFolder());
    ShowFreeSpace(freeSpace_, folder.toStdString());
}

void CWaveFileSaveDialog::OnSelectionChanged(const QString& path) {
    // A link to a folder chosen in the list would replace the typed name, so the typed name is put
    // back and nothing is recorded.
    if (IsLinkToFolder(path.toStdString())) {
        SetFileNameBoxText(lastTypedName_);
        return;
    }
    RestoreNameOverLink(CurrentFolder());
    lastTypedName_ = FileNameBoxText();
}

void CWaveFileSaveDialog::RestoreNameOverLink(const QString& folder) {
    const QString name = FileNameBoxText();
    if (name.isEmpty()) {
        return;
    }
    // A folder's own name, typed to enter it, is no file name either.
    const QFileInfo named(QDir(folder), name);
    if (IsLinkToFolder(named.absoluteFilePath().toStdString()) || named.isDir()) {
        SetFileNameBoxText(lastTypedName_);
    }
}

void CWaveFileSaveDialog::OnTypeChanged(int filterIndex) {
    const CWaveFileFilter& entry = FilterEntry(filterIndex);
    setDefaultSuffix(QString::fromStdString(ZQWC::DefaultExtension(filterIndex)));
    // The name in the box takes the new entry's extension, so the name and the type shown stay in
    // step.
    SetFileNameBoxText(
        QString::fromStdString(ZQApp::ReplaceExtension(FileNameBoxText().toStdString(), entry.extension)));
}

}  // namespace ZQWC
