/*
 * Default desktop actions for the main dialog: opening a folder through the desktop's URL handler,
 * and running a copy-only drag of files.
 */
#include "ui/MainDialogServices.h"

#include <QDesktopServices>
#include <QDrag>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace ZQWC {

void OpenFolderOnDesktop(const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

void DragFilesOut(QWidget* source, QMimeData* files) {
    auto* drag = new QDrag(source);
    drag->setMimeData(files);
    drag->exec(Qt::CopyAction);
}

}  // namespace ZQWC
