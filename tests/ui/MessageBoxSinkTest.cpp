#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/MessageBoxSink.h"

using namespace ZQWC;

namespace {

TEST(MessageBoxSink, AWarningBoxWithOneOkButtonCaptionedWithTheProgramsName) {
    CMessageBoxSink sink("zqwc");
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
    bool okOnly = false;
    // Reads the box from inside its own modal loop and presses OK.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons().size();
        okOnly = box->standardButtons() == QMessageBox::Ok;
        box->button(QMessageBox::Ok)->click();
    });
    sink.ShowWarning("Not ZQ series memory card.");
    EXPECT_EQ(caption, "zqwc");
    EXPECT_EQ(text, "Not ZQ series memory card.");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(okOnly);
}

}  // namespace
