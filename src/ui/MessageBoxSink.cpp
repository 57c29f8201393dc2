#include "ui/MessageBoxSink.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace ZQWC {

QString CMessageBoxSink::Caption() const {
    if (caption_.isEmpty() && parent_ != nullptr) {
        return parent_->window()->windowTitle();
    }
    return caption_;
}

void CMessageBoxSink::ShowWarning(const std::string& text, const std::string& detail) {
    QMessageBox box(QMessageBox::Warning, Caption(), QString::fromStdString(text), QMessageBox::Ok, parent_.data());
    box.setTextFormat(Qt::PlainText);
    if (!detail.empty()) {
        box.setInformativeText(QString::fromStdString(detail));
        // Paths and names come from the card and the file system: shown as they are,
        // never taken for markup. The box keeps its secondary text in a label of its own.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    box.exec();
}

bool CMessageBoxSink::AskOkCancel(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel, parent_.data());
    box.setTextFormat(Qt::PlainText);  // the text holds a path
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

int CMessageBoxSink::AskChoice(const std::string& text, const std::string& title,
                               const std::vector<std::string>& buttons) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::NoButton, parent_.data());
    box.setTextFormat(Qt::PlainText);
    std::vector<QAbstractButton*> shown;
    for (const std::string& label : buttons) {
        shown.push_back(box.addButton(QString::fromStdString(label), QMessageBox::AcceptRole));
    }
    // Escape and the window's close button answer "none of them".
    QAbstractButton* none = box.addButton(QMessageBox::Cancel);
    box.setEscapeButton(none);
    if (!shown.empty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(shown.front()));
    }
    box.exec();
    const auto chosen = std::find(shown.begin(), shown.end(), box.clickedButton());
    return chosen == shown.end() ? -1 : static_cast<int>(chosen - shown.begin());
}

}  // namespace ZQWC
