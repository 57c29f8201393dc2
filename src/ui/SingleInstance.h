#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace ZQWC {

// Lets one copy of the program run per program name and user. The first copy holds a
// lock file and listens on a local channel; a later copy finds the lock taken, asks
// the first to raise its window and ends.
class CSingleInstance : public QObject {
    Q_OBJECT
public:
    enum EStart {
        FirstCopy,    // this copy runs
        AnotherCopy,  // another copy runs: end at once
        WithoutLock,  // the lock could not be made for another reason: run without it
    };

    // `key` names the lock file and the channel (see InstanceKey).
    explicit CSingleInstance(const QString& key);
    ~CSingleInstance() override;

    EStart Start();

    // Tells the running copy to bring its window forward. False when it could not be
    // reached.
    bool AskRunningCopyToRaise();

    QString LockFilePath() const { return lockFilePath_; }
    QString ServerName() const { return key_; }

Q_SIGNALS:
    // Another start of the program asked this copy to show its window.
    void RaiseRequested();

private:
    void OnNewConnection();

    QString key_;
    QString lockFilePath_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace ZQWC
