#include "ui/FolderChooser.h"

#include <QFileDialog>

namespace ZQWC {

QString CFolderDialogChooser::ChooseFolder(QWidget* parent, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose the Folder of a Memory Card"), startFolder,
                                             QFileDialog::ShowDirsOnly);
}

}  // namespace ZQWC
