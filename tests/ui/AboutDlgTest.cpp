/*
 * Checks the about box: its title, version and legal notice texts, that OK accepts and hides it,
 * and that the window menu entry opens it as a modal dialog.
 */
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/AboutDlg.h"

using namespace ZQWC;

namespace {

TEST(AboutDlg, ShowsTitleVersionAndLegalNoticeOfTheBuild) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About RO Duzodo Zivi Revuzorav");
    EXPECT_EQ(about.findChild<QLabel*>("titleText")->text(), "RO Duzodo Zivi Revuzorav");
    // The version and legal notice are compared with macros, while the label check below compares
    // with a literal text.
    EXPECT_EQ(about.VersionText(), QString("Version ") + ZQ_EXPECTED_VERSION);
    EXPECT_EQ(about.LegalNoticeText(), ZQ_EXPECTED_LEGAL_NOTICE);
    EXPECT_EQ(about.findChild<QLabel*>("versionText")->text(), "Version 2.0.0");
}

TEST(AboutDlg, OkClosesTheBox) {
    CAboutDlg about;
    about.show();
    QTest::mouseClick(about.findChild<QPushButton*>("okButton"), Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(AboutDlg, TheWindowMenuEntryOpensTheBoxModally) {
    zquitest::DialogHarness harness;
    CZQWCDlg& dialog = harness.OpenShown();
    QAction* entry = nullptr;
    // Every entry is scanned and the last one whose text matches wins. The text includes the
    // ampersand mnemonic.
    for (QAction* action : dialog.WindowMenu()->actions()) {
        if (action->text() == "&About RO Duzodo Zivi Revuzorav...")
            entry = action;
    }
    ASSERT_NE(entry, nullptr);

    QString shownVersion;
    bool wasModal = false;
    // Closes the box from inside its own modal loop, so nothing waits for a person.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (about != nullptr) {
            shownVersion = about->VersionText();
            wasModal = about->isModal();
            about->accept();
        }
    });
    entry->trigger();
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(shownVersion, "Version 2.0.0");
    // The main dialog is still shown after the box closes.
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
