#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace ZQWC {

class CZQWCDlg;

// Opens the card folders that reach the program, from its command line or from a later
// start, once the main dialog is free for it: never in the middle of a conversion, nor
// while another window of the program waits for the user. The latest request wins.
class CFolderRequests : public QObject {
public:
    static constexpr int kRetryWhileBusyMs = 200;

    explicit CFolderRequests(CZQWCDlg& dialog);

    // Opens `folder` as soon as the dialog is free; never inside the caller.
    void Request(const QString& folder);

    // The folder still waiting; empty when none.
    const QString& Pending() const { return pending_; }

private:
    bool DialogBusy() const;
    void OpenWhenFree();

    CZQWCDlg& dialog_;
    QString pending_;
    QTimer retry_;
};

}  // namespace ZQWC
