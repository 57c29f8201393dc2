/*
 * Holds at most one waiting folder and hands it to the main dialog's OpenCardFolder once the
 * dialog is free. Until then, a single-shot timer repeats the check every 200 ms, and a newer
 * Request replaces the waiting folder.
 */
#include "ui/FolderRequests.h"

#include <QApplication>

#include <utility>

#include "ui/ZQWCDlg.h"

namespace ZQWC {

CFolderRequests::CFolderRequests(CZQWCDlg& dialog) : dialog_(dialog) {
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryWhileBusyMs);
    connect(&retry_, &QTimer::timeout, this, &CFolderRequests::OpenWhenFree);
}

void CFolderRequests::Request(const QString& folder) {
    pending_ = folder;
    // Queued, so that a request never runs inside the handler that received it.
    QTimer::singleShot(0, this, &CFolderRequests::OpenWhenFree);
}

bool CFolderRequests::DialogBusy() const {
    const QWidget* modal = QApplication::activeModalWidget();
    return dialog_.Busy() || !dialog_.isVisible() || !dialog_.isEnabled() || (modal != nullptr && modal != &dialog_);
}

void CFolderRequests::OpenWhenFree() {
    if (pending_.isEmpty()) {
        return;
    }
    if (DialogBusy()) {
        retry_.start();
        return;
    }
    // The folder is cleared before opening, so a request that arrives during OpenCardFolder is
    // kept and not lost.
    const QString folder = std::exchange(pending_, QString());
    dialog_.OpenCardFolder(folder);
}

}  // namespace ZQWC
