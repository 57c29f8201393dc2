/*
 * Runs the file dialog in its own modal loop and returns its exec result.
 */
#include "ui/FileDialogRunner.h"

#include <QFileDialog>

namespace ZQWC {

int CModalFileDialogRunner::Run(QFileDialog& dialog) { return dialog.exec(); }

}  // namespace ZQWC
