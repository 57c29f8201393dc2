// The progress dialog on the offscreen platform: what it shows, that it keeps its owner
// disabled while it exists, that it lets events through only when the percentage
// changes, and how Cancel, Escape, Enter and closing reach the conversion.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ui/ProgressDlg.h"

using namespace ZQWC;

namespace {

// Counts how often the window system gets its turn.
class CountingProgressDialog : public CProgressDialog {
public:
    // Counts each time the dialog lets events through, then calls the base so the events still
    // run; queued clicks depend on that.
    bool PumpMessages() override {
        ++pumps;
        return CProgressDialog::PumpMessages();
    }
    int pumps = 0;
};

class ProgressDialog : public ::testing::Test {
protected:
    // The owner is shown first so that the dialog disabling and re-enabling it can be seen.
    ProgressDialog() {
        owner.resize(300, 200);
        owner.show();
    }
    QString Shown() const { return progress.PercentageText()->text(); }
    QWidget owner;
    // Declared after owner, so it is destroyed before owner and can still re-enable it.
    CountingProgressDialog progress;
};

TEST_F(ProgressDialog, OpensTitledOverItsDisabledOwnerShowingTheFirstPercent) {
    ASSERT_TRUE(progress.CreateModeless("take_01_01.wav exporting...", &owner));
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), "take_01_01.wav exporting...");
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(progress.isEnabled());
    EXPECT_TRUE(progress.CancelButton()->isEnabled());
    EXPECT_EQ(progress.CancelButton()->text(), "Cancel");
    // The range 0-100 at position 0 shows 1%.
    EXPECT_EQ(Shown(), "1%");
    EXPECT_EQ(progress.Bar()->value(), 1);
    // Opening the dialog lets no events through.
    EXPECT_EQ(progress.pumps, 0);

    progress.SetTitle("Importing...");
    EXPECT_EQ(progress.windowTitle(), "Importing...");
    // GetText gives back the title.
    EXPECT_EQ(progress.GetText(), "Importing...");

    progress.Destroy();
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_FALSE(progress.isVisible());
}

// The detail line: above the percentage, the window grown by it, a text too long for it
// cut in its middle and whole in the tool tip.
TEST_F(ProgressDialog, TheDetailLineIsCutInItsMiddleAboveTheBar) {
    // Measured before the dialog exists. An empty detail set before creation still makes
    // CreateModeless build the detail line.
    const QSize before = progress.size();
    progress.SetDetail(QString());
    ASSERT_TRUE(progress.CreateModeless("Backing up card...", &owner));
    ASSERT_NE(progress.DetailLabel(), nullptr);
    EXPECT_GT(progress.height(), before.height());
    // The detail line ends above the percentage text.
    EXPECT_LE(progress.DetailLabel()->geometry().bottom(), progress.PercentageText()->geometry().top());
    struct Case {
        QString text;
        bool cut;
    };
    const Case cases[] = {
        {QStringLiteral("0001 Night, cell 3/2"), false},
        {QStringLiteral("0001 ") + QString(QStringLiteral("A long song name ")).repeated(6) +
             QStringLiteral("end, cell 3/2"),
         true},
    };
    for (const Case& c : cases) {
        progress.SetDetail(c.text);
        const QString shown = progress.DetailLabel()->text();
        EXPECT_EQ(progress.Detail(), c.text);
        EXPECT_EQ(progress.DetailLabel()->toolTip(), c.text);
        EXPECT_EQ(progress.windowTitle(), "Backing up card...");
        // Cut or not, the shown text fits the label's width.
        EXPECT_LE(QFontMetrics(progress.DetailLabel()->font()).horizontalAdvance(shown),
                  progress.DetailLabel()->width());
        // The long text keeps its start and its end with an ellipsis between them, so it is cut in
        // the middle.
        if (c.cut) {
            EXPECT_TRUE(shown.startsWith("0001 ")) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith("cell 3/2")) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("\u2026"))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, c.text);
        }
    }
    progress.Destroy();
}

// Destroy gives back the owner's earlier state instead of always enabling it.
TEST_F(ProgressDialog, AnOwnerDisabledBeforeStaysDisabled) {
    owner.setEnabled(false);
    progress.CreateModeless("Importing...", &owner);
    progress.Destroy();
    EXPECT_FALSE(owner.isEnabled());
}

TEST_F(ProgressDialog, DestroyingTheObjectEnablesTheOwner) {
    {
        // The destructor alone re-enables the owner; Destroy is not called.
        CProgressDialog transient;
        transient.CreateModeless("Importing...", &owner);
        EXPECT_FALSE(owner.isEnabled());
    }
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(ProgressDialog, EventsAreLetThroughOncePerChangeOfThePercentage) {
    progress.CreateModeless("Importing...", &owner);
    progress.SetRange(ZQLib::ZQ::CBlockRange{0, 1000});
    int64_t lower = -1;
    int64_t upper = -1;
    progress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 1000);
    // The expectations show the step: positions 9 to 18 give 1%, 19 gives 2% and 999 gives 100%.
    // So 1000 positions change the percentage 100 times, and each change lets events through once.
    for (uint32_t position = 0; position < 1000; ++position) {
        ASSERT_TRUE(progress.SetPosition(position));
    }
    EXPECT_EQ(progress.pumps, 100);
    EXPECT_EQ(Shown(), "100%");
    EXPECT_EQ(progress.Bar()->value(), 100);
    // GetPos is the last position set, not the percentage.
    EXPECT_EQ(progress.GetPos(), 999);

    // The same percentage again lets nothing through.
    ASSERT_TRUE(progress.SetPosition(999));
    ASSERT_TRUE(progress.SetPosition(999));
    // 419 drops the display from 100% to 42% and lets events through once; 428 is still 42% and
    // does not, giving 101.
    ASSERT_TRUE(progress.SetPosition(419));
    ASSERT_TRUE(progress.SetPosition(428));
    EXPECT_EQ(progress.pumps, 101);

    EXPECT_EQ(Shown(), "42%");
    EXPECT_EQ(progress.Bar()->value(), 42);
}

TEST_F(ProgressDialog, CancelIsSeenAtTheNextChangeOfThePercentage) {
    progress.CreateModeless("Importing...", &owner);
    progress.SetRange(ZQLib::ZQ::CBlockRange{0, 1000});
    ASSERT_TRUE(progress.SetPosition(0));
    ASSERT_TRUE(progress.SetPosition(9));  // 1%
    // QTest delivers the click at once, so the cancel is recorded before the next position.
    QTest::mouseClick(progress.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(progress.Cancelled());
    // SetPosition keeps returning true after a cancel until the percentage next changes.
    EXPECT_TRUE(progress.SetPosition(10)) << "still 1%: the conversion goes on";
    EXPECT_TRUE(progress.SetPosition(18));
    EXPECT_FALSE(progress.SetPosition(19)) << "2%";
    EXPECT_TRUE(progress.isVisible()) << "the window stays until the command destroys it";
    EXPECT_FALSE(progress.SetPosition(29)) << "a cancel is never taken back";
}

TEST_F(ProgressDialog, TheCancelButtonIsPressedWhileTheConversionRuns) {
    // As the user does it: the click waits in the queue until the dialog lets events
    // through.
    progress.CreateModeless("Importing...", &owner);
    progress.SetRange(ZQLib::ZQ::CBlockRange{0, 1000});
    // The queued click runs only when the dialog lets events through, as a user's click would.
    QTimer::singleShot(0, &progress, [this] { QTest::mouseClick(progress.CancelButton(), Qt::LeftButton); });
    uint32_t stoppedAt = 0;
    for (uint32_t position = 0; position < 1000; ++position) {
        if (!progress.SetPosition(position)) {
            stoppedAt = position;
            break;
        }
    }
    EXPECT_EQ(stoppedAt, 9u) << "the first change of the percentage lets the click in and stops";
}

TEST_F(ProgressDialog, EscapeAndClosingCancelEnterDoesNot) {
    progress.CreateModeless("Importing...", &owner);
    // Return on the dialog and Enter on the focused Cancel button both leave the conversion
    // running.
    QTest::keyClick(&progress, Qt::Key_Return);
    QTest::keyClick(progress.CancelButton(), Qt::Key_Enter);
    EXPECT_FALSE(progress.Cancelled());
    QTest::keyClick(&progress, Qt::Key_Escape);
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_TRUE(progress.isVisible());

    CProgressDialog other;
    other.CreateModeless("Importing...", &owner);
    // A close request is refused and taken as a cancel, and the window stays.
    EXPECT_FALSE(other.close());
    EXPECT_TRUE(other.Cancelled());
    EXPECT_TRUE(other.isVisible());
}

TEST_F(ProgressDialog, StepItRefreshesEveryHundredthOfTheRange) {
    progress.CreateModeless("Importing...", &owner);
    // Calls the base class's two-number SetRange instead of the block-range overload.
    progress.CProgressDlg::SetRange(0, 1000);
    for (int i = 0; i < 500; ++i) {
        // Each StepIt advances by one. 500 steps over a range of 1000 refresh 50 times, once every
        // 10 steps.
        ASSERT_TRUE(progress.StepIt());
    }
    EXPECT_EQ(progress.pumps, 50);
    EXPECT_EQ(Shown(), "50%");
    // From step 500 the next nine steps return true, and the tenth reaches 510, the next
    // hundredth, and reports the cancel.
    progress.SetCancel(true);
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(progress.StepIt());
    }
    EXPECT_FALSE(progress.StepIt());
}

}  // namespace
