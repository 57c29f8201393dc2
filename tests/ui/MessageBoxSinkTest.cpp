/*
 * Checks the message boxes the sink opens: a warning with one OK button captioned with the program
 * name, a detail shown below it as plain text, an OK/Cancel question, and a choice among labelled
 * buttons. Each sink call blocks in the box's modal loop, so each test first queues a zero-delay
 * timer, which fires inside that loop. The timer finds the box as the active modal widget, copies
 * what it shows into locals captured by reference, and presses a button so the call returns. The
 * expectations then run on those copies, after the call.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/MessageBoxSink.h"

using namespace ZQWC;

namespace {

TEST(MessageBoxSink, AWarningBoxWithOneOkButtonCaptionedWithTheProgramsName) {
    CMessageBoxSink sink("zqwc");
    QString caption;
    QString text;
    // Starts at a value the box must not have, so a box that was never read fails the Warning
    // check.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    qsizetype buttons = 0;
    bool okOnly = false;
    // Reads the box from inside its own modal loop and presses OK.
    QTimer::singleShot(0, [&] {
        // While ShowWarning waits in its loop, the box is the top modal widget; if none is found
        // the locals keep their starting values and the expectations fail.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons().size();
        // Compares the whole button set, so a box with OK plus any other standard button fails.
        okOnly = box->standardButtons() == QMessageBox::Ok;
        // Ends the modal loop, which lets ShowWarning return to the test.
        box->button(QMessageBox::Ok)->click();
    });
    sink.ShowWarning("Not ZQ series memory card.", "");
    EXPECT_EQ(caption, "zqwc");
    EXPECT_EQ(text, "Not ZQ series memory card.");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, 1);
    EXPECT_TRUE(okOnly);
}

// The reason goes below the message as the box's secondary text, as plain text: a name
// from the card or the disk is never taken for markup.
TEST(MessageBoxSink, TheDetailIsTheSecondaryTextShownAsItIs) {
    CMessageBoxSink sink("zqwc");
    // The angle-bracket tags would turn into bold text if the label read its text as markup.
    const QString detail = "/media/<b>card</b>/t_01_01.wav: Read-only file system";
    QString text;
    QString informative;
    QString shown;
    bool plain = false;
    bool visible = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        text = box->text();
        informative = box->informativeText();
        // Looks up the box's own label for the secondary text by its object name; if it is not
        // found, shown, plain and visible keep values that fail.
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel")) {
            shown = label->text();
            plain = label->textFormat() == Qt::PlainText;
            // Read before the click, while the box is still on screen.
            visible = label->isVisible();
        }
        box->button(QMessageBox::Ok)->click();
    });
    sink.ShowWarning("Failed to write wave file.", detail.toStdString());
    EXPECT_EQ(text, "Failed to write wave file.");
    EXPECT_EQ(informative, detail);
    // The label's text equals the detail with its tags intact, so nothing was stripped or turned
    // into markup.
    EXPECT_EQ(shown, detail);
    EXPECT_TRUE(plain);
    EXPECT_TRUE(visible);
}

TEST(MessageBoxSink, AQuestionWithOkAndCancelAndNoIconTitledAsAsked) {
    CMessageBoxSink sink("zqwc");
    // Asks the same question twice, pressing OK once and Cancel once, so both answers are checked.
    for (const QMessageBox::StandardButton press : {QMessageBox::Ok, QMessageBox::Cancel}) {
        QString caption;
        QString text;
        // Starts at Warning so that a box never read cannot pass the NoIcon check.
        QMessageBox::Icon icon = QMessageBox::Warning;
        QMessageBox::StandardButtons buttons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            box->button(press)->click();
        });
        const bool answer =
            sink.AskOkCancel("/mix/take_01_01.wav already exists.\nDo you overwrite?", "Confirm File Replace");
        // AskOkCancel must be true only when OK was pressed.
        EXPECT_EQ(answer, press == QMessageBox::Ok);
        EXPECT_EQ(caption, "Confirm File Replace");
        EXPECT_EQ(text, "/mix/take_01_01.wav already exists.\nDo you overwrite?");
        EXPECT_EQ(icon, QMessageBox::NoIcon);
        EXPECT_EQ(buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
}

// A choice: one button per answer in their order, the first the default; Escape answers
// none of them.
TEST(MessageBoxSink, AChoiceOfButtonsAnsweredByTheButtonPressed) {
    CMessageBoxSink sink("zqwc");
    const std::vector<std::string> labels = {"Use left channel", "Use right channel", "Mix to mono"};
    // Values 0 to 2 press the label with that index; -1 presses none and sends Escape.
    for (const int press : {0, 1, 2, -1}) {
        SCOPED_TRACE(press);
        QStringList shown;
        QString caption;
        bool firstIsDefault = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                return;
            }
            caption = box->windowTitle();
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                // Only accept-role buttons count as answers, and shown.size() is the current
                // button's position among them. For press 1, the first accept button is seen at
                // size 0 and the second at size 1, so the second is chosen.
                if (box->buttonRole(button) == QMessageBox::AcceptRole) {
                    if (shown.size() == press)
                        chosen = button;
                    // Only the first answer button is tested as the default.
                    if (shown.isEmpty())
                        firstIsDefault = static_cast<QAbstractButton*>(box->defaultButton()) == button;
                    shown << button->text();
                }
            }
            if (chosen != nullptr) {
                chosen->click();
            } else {
                // For -1 no position ever matches, so chosen stays null and Escape dismisses the
                // box.
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        // The answer is the index of the pressed label, or -1 after Escape.
        EXPECT_EQ(sink.AskChoice("Which should it take?", "Choose Channels", labels), press);
        EXPECT_EQ(caption, "Choose Channels");
        EXPECT_EQ(shown, (QStringList{"Use left channel", "Use right channel", "Mix to mono"}));
        EXPECT_TRUE(firstIsDefault);
    }
}

}  // namespace
