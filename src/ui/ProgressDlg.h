#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>

#include "convert/ProgressUI.h"
#include "ui/logic/ProgressMeter.h"
#include "ui/logic/ProgressUI.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ZQWC {

// The small window a conversion runs under: a bar, the percentage and Cancel. It is
// modeless, since the conversion runs on the one thread of the program, and lets the
// window system deliver input only when the shown percentage changes; its owner is
// disabled while it exists, so that Cancel and moving windows are all the user can do.
class CProgressDlg : public QDialog, public CProgressUI {
    Q_OBJECT
public:
    static const QString kCancelText;

    CProgressDlg();
    ~CProgressDlg() override;
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Shows the window titled `title` over the top-level window of `parent`, which is
    // disabled until Destroy.
    bool CreateModeless(const QString& title, QWidget* parent);
    // Enables the owner again and closes the window.
    void Destroy();

    // CProgressUI
    void SetRange(int64_t lower, int64_t upper) override;
    bool SetPos(int64_t position) override;
    void SetText(const std::string& text) override;
    void SetCancel(bool cancelled) override { cancelled_ = cancelled; }
    void GetRange(int64_t& lower, int64_t& upper) const override;
    int64_t GetPos() const override { return meter_.Position(); }
    std::string GetText() const override;
    bool PumpMessages() override;
    bool StepIt() override;

    // A line above the bar saying what is being done, cut with "…" in its middle when
    // too long (whole in its tool tip). The window grows by the line the first time.
    void SetDetail(const QString& text);
    QString Detail() const { return detailText_; }
    QLabel* DetailLabel() const { return detail_; }

    bool Cancelled() const { return cancelled_; }
    QProgressBar* Bar() const { return bar_; }
    QLabel* PercentageText() const { return percentage_; }
    QPushButton* CancelButton() const { return cancel_; }

protected:
    // Escape and closing the window cancel; the window stays until Destroy.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    // Enter does nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The bar and the text show the meter's percentage.
    void Refresh();

    QProgressBar* bar_ = nullptr;
    QLabel* percentage_ = nullptr;
    QLabel* detail_ = nullptr;
    QString detailText_;
    QPushButton* cancel_ = nullptr;
    CProgressMeter meter_;
    QPointer<QWidget> owner_;
    bool ownerDisabled_ = false;
    bool cancelled_ = false;
};

// The progress dialog as a conversion sees it.
class CProgressDialog : public CProgressDlg, public ZQLib::ZQ::IProgressUI {
    Q_OBJECT
public:
    using CProgressDlg::SetRange;

    // IProgressUI
    void SetRange(const ZQLib::ZQ::CBlockRange& range) override { CProgressDlg::SetRange(range.first, range.last); }
    bool SetPosition(uint32_t position) override { return SetPos(position); }
    void SetTitle(const std::string& text) override { SetText(text); }
};

}  // namespace ZQWC
