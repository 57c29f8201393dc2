#include "ui/MessageBoxSink.h"

#include <QMessageBox>

namespace ZQWC {

void CMessageBoxSink::ShowWarning(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, caption_, QString::fromStdString(text), QMessageBox::Ok, parent_.data());
    box.exec();
}

bool CMessageBoxSink::AskOkCancel(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent_.data());
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

}  // namespace ZQWC
