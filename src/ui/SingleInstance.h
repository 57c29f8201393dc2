#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace ZQWC {

// Lets one copy of the program run per program name and user. The first copy holds a
// lock file and listens on a local channel, both in the user's runtime folder; a later
// copy finds the lock taken, hands its request (raise the window, or open a card
// folder) to the first and ends.
class CSingleInstance : public QObject {
    Q_OBJECT
public:
    enum EStart {
        FirstCopy,    // this copy runs
        AnotherCopy,  // another copy runs: end at once
        WithoutLock,  // the lock could not be made for another reason: run without it
    };

    // `key` names the lock file and the channel (see InstanceKey); both are made in
    // `runtimeFolder`, a folder of the user's own. Without a folder the program runs
    // without a lock.
    CSingleInstance(const QString& runtimeFolder, const QString& key);
    ~CSingleInstance() override;

    // The user's runtime folder: $XDG_RUNTIME_DIR, else a folder of the user's own in
    // the temporary folder; empty when neither can be had.
    static QString UserRuntimeFolder();

    EStart Start();

    // Tells the running copy to bring its window forward. False when it could not be
    // reached.
    bool AskRunningCopyToRaise();
    // Tells the running copy to bring its window forward and open the card that
    // `folder` (an absolute path) lies in. False when it could not be reached.
    bool AskRunningCopyToOpen(const QString& folder);

    QString LockFilePath() const { return lockFilePath_; }
    QString ServerName() const { return serverName_; }

Q_SIGNALS:
    // Another start of the program asked this copy to show its window.
    void RaiseRequested();
    // Another start of the program asked this copy to show its window and open the card
    // that `folder` lies in.
    void OpenRequested(const QString& folder);

private:
    bool Send(const QByteArray& request);
    void OnNewConnection();

    QString lockFilePath_;
    QString serverName_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace ZQWC
