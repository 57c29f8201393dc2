#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QThread>

namespace ZQWC {

namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
constexpr int kConnectTimeoutMs = 1000;
constexpr int kConnectAttempts = 10;
constexpr int kRetryPauseMs = 100;
constexpr qint64 kMaxRequestLength = 64;

QString LockFilePathFor(const QString& key) { return QDir(QDir::tempPath()).filePath(key + QStringLiteral(".lock")); }

}  // namespace

CSingleInstance::CSingleInstance(const QString& key)
    : key_(key), lockFilePath_(LockFilePathFor(key)), lock_(lockFilePath_) {
    // The lock is held for the whole run, however long: only a dead owner makes it stale.
    lock_.setStaleLockTime(0);
}

CSingleInstance::~CSingleInstance() {
    if (server_) {
        server_->close();
    }
}

CSingleInstance::EStart CSingleInstance::Start() {
    if (!lock_.tryLock(0)) {
        return lock_.error() == QLockFile::LockFailedError ? AnotherCopy : WithoutLock;
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A channel left behind by a copy that died is ours to replace: we hold the lock.
    QLocalServer::removeServer(key_);
    if (server_->listen(key_)) {
        connect(server_.get(), &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    }
    return FirstCopy;
}

bool CSingleInstance::AskRunningCopyToRaise() {
    // The running copy may still be starting up and not listen yet.
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(key_);
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            socket.write(kRaiseRequest);
            const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
            socket.disconnectFromServer();
            return written;
        }
        QThread::msleep(kRetryPauseMs);
    }
    return false;
}

void CSingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        auto readRequests = [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine(kMaxRequestLength + 1) == kRaiseRequest) {
                    Q_EMIT RaiseRequested();
                }
            }
            // Nothing but short requests is expected on this channel.
            if (socket->bytesAvailable() > kMaxRequestLength) {
                socket->abort();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequests);
        connect(socket, &QLocalSocket::disconnected, this, [socket, readRequests] {
            readRequests();
            socket->deleteLater();
        });
    }
}

}  // namespace ZQWC
