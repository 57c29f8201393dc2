/*
 * Builds a fixed-size progress window laid out in dialog units, with a percentage label, a 0 to
 * 100 bar and a Cancel button, and drives it from a CProgressMeter. The conversion, on the same
 * thread, calls SetPos or StepIt. The dialog processes pending events and redraws only when the
 * meter reports something new, and returns false once Cancel, Escape or the close box has set the
 * cancel flag. CreateModeless disables the owner's top-level window, and Destroy, which the
 * destructor also runs, enables it again.
 */
#include "ui/ProgressDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include "ui/DialogUnits.h"

namespace ZQWC {

using DialogUnits::Rect;

const QString CProgressDlg::kCancelText = QStringLiteral("Cancel");

CProgressDlg::CProgressDlg()
    // No parent widget: a disabled parent would disable its child windows as well. The
    // owner is told to the window system instead, in CreateModeless.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setFont(DialogUnits::DialogFont(font()));
    setFixedSize(DialogUnits::Size(169, 55));

    percentage_ = new QLabel(QStringLiteral("0 %"), this);
    percentage_->setGeometry(Rect(9, 4, 150, 10));
    percentage_->setAlignment(Qt::AlignCenter);

    bar_ = new QProgressBar(this);
    bar_->setGeometry(Rect(9, 15, 150, 11));
    bar_->setRange(0, 100);
    bar_->setTextVisible(false);

    cancel_ = new QPushButton(kCancelText, this);
    cancel_->setGeometry(Rect(64, 33, 40, 15));
    cancel_->setAutoDefault(false);
    // Clicking only sets the flag; the conversion sees it on its next SetPos or StepIt, and the
    // window stays up.
    connect(cancel_, &QPushButton::clicked, this, [this] { SetCancel(true); });
}

CProgressDlg::~CProgressDlg() { Destroy(); }

bool CProgressDlg::CreateModeless(const QString& title, QWidget* parent) {
    // Held in a QPointer, so Destroy finds null instead of a dangling pointer if the owner is
    // deleted first.
    owner_ = parent != nullptr ? parent->window() : nullptr;
    // Only an owner that was enabled gets disabled and remembered, so Destroy never enables a
    // window that was already disabled.
    if (owner_ && owner_->isEnabled()) {
        owner_->setEnabled(false);
        ownerDisabled_ = true;
    }
    setWindowTitle(title);
    if (owner_) {
        winId();  // makes the native window, to tell it its owner
        if (QWindow* window = windowHandle(); window != nullptr && owner_->windowHandle() != nullptr) {
            window->setTransientParent(owner_->windowHandle());
        }
        move(owner_->geometry().center() - rect().center());
    }
    Refresh();
    show();
    return true;
}

void CProgressDlg::Destroy() {
    // Clearing the flag first makes a second Destroy, such as the one in the destructor, leave the
    // owner alone.
    if (ownerDisabled_) {
        ownerDisabled_ = false;
        if (owner_) {
            owner_->setEnabled(true);
            owner_->activateWindow();
        }
    }
    hide();
}

void CProgressDlg::SetRange(int64_t lower, int64_t upper) { meter_.SetRange(lower, upper); }

bool CProgressDlg::SetPos(int64_t position) {
    // With nothing new from the meter this returns at once, keeping the cost low when a conversion
    // calls it for every block.
    if (!meter_.MoveTo(position)) {
        return true;
    }
    // Events run before the redraw, so a Cancel click that arrived during this step stops the work
    // now; false asks the caller to stop.
    if (PumpMessages()) {
        return false;
    }
    Refresh();
    return true;
}

void CProgressDlg::SetDetail(const QString& text) {
    // Only the first call adds the label, moving the existing controls down one line and making
    // the window one line taller.
    if (detail_ == nullptr) {
        // One more line at the top: the rest moves down by it.
        constexpr int kLine = 11;
        for (QWidget* widget :
             {static_cast<QWidget*>(percentage_), static_cast<QWidget*>(bar_), static_cast<QWidget*>(cancel_)}) {
            widget->move(widget->x(), widget->y() + DialogUnits::Y(kLine));
        }
        setFixedSize(DialogUnits::Size(169, 55 + kLine));
        detail_ = new QLabel(this);
        detail_->setGeometry(Rect(9, 4, 150, 10));
        detail_->setAlignment(Qt::AlignCenter);
        detail_->setTextFormat(Qt::PlainText);
        detail_->show();
    }
    detailText_ = text;
    detail_->setToolTip(text);
    // The label shows the text shortened in its middle to fit its width; detailText_ and the tool
    // tip keep it whole.
    detail_->setText(QFontMetrics(detail_->font()).elidedText(text, Qt::ElideMiddle, detail_->width()));
}

void CProgressDlg::SetText(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void CProgressDlg::GetRange(int64_t& lower, int64_t& upper) const {
    lower = meter_.Lower();
    upper = meter_.Upper();
}

std::string CProgressDlg::GetText() const { return windowTitle().toStdString(); }

bool CProgressDlg::PumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return cancelled_;
}

bool CProgressDlg::StepIt() {
    if (!meter_.Step()) {
        return true;
    }
    if (PumpMessages()) {
        return false;
    }
    Refresh();
    meter_.ClearCounter();
    return true;
}

void CProgressDlg::Refresh() {
    const int percentage = meter_.Percentage();
    bar_->setValue(percentage);
    // A meter at 42 shows "42%".
    percentage_->setText(QString::asprintf("%d%%", percentage));
    if (isVisible()) {
        // Drawn now: the next chance to paint is the next change of the percentage.
        bar_->repaint();
        percentage_->repaint();
    }
}

void CProgressDlg::reject() { SetCancel(true); }

void CProgressDlg::closeEvent(QCloseEvent* event) {
    SetCancel(true);
    // Ignoring the event keeps the window open until Destroy.
    event->ignore();
}

void CProgressDlg::keyPressEvent(QKeyEvent* event) {
    // Return and Enter are used up here, so QDialog's default-button handling never runs; other
    // keys go to QDialog, which turns Escape into reject.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace ZQWC
