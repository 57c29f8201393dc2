#include "ui/MessageBoxSink.h"

#include <QMessageBox>

namespace ZQWC {

void CMessageBoxSink::ShowWarning(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, caption_, QString::fromStdString(text), QMessageBox::Ok, parent_.data());
    box.exec();
}

}  // namespace ZQWC
