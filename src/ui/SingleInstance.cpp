#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

namespace ZQWC {

namespace {

// The requests on the channel, one line each: "raise", or "open " and the folder's path
// percent-encoded, so that no character of a path can end the line early.
const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
const QByteArray kOpenRequest = QByteArrayLiteral("open ");
constexpr int kConnectTimeoutMs = 1000;
constexpr int kConnectAttempts = 10;
constexpr int kRetryPauseMs = 100;
// Room for the longest path, every byte of it percent-encoded.
constexpr qint64 kMaxRequestLength = 16 * 1024;

QString PathIn(const QString& folder, const QString& name) {
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

}  // namespace

CSingleInstance::CSingleInstance(const QString& runtimeFolder, const QString& key)
    : lockFilePath_(PathIn(runtimeFolder, key + QStringLiteral(".lock"))),
      serverName_(PathIn(runtimeFolder, key + QStringLiteral(".socket"))),
      lock_(lockFilePath_) {
    // The lock is held for the whole run, however long: only a dead owner makes it stale.
    lock_.setStaleLockTime(0);
}

CSingleInstance::~CSingleInstance() {
    if (server_) {
        server_->close();
    }
}

QString CSingleInstance::UserRuntimeFolder() {
    // Qt checks that the folder is the user's own and private, and falls back to a
    // private folder of the user's in the temporary folder when the variable is unset.
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

CSingleInstance::EStart CSingleInstance::Start() {
    if (lockFilePath_.isEmpty()) {
        return WithoutLock;
    }
    if (!lock_.tryLock(0)) {
        return lock_.error() == QLockFile::LockFailedError ? AnotherCopy : WithoutLock;
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A channel left behind by a copy that died is ours to replace: we hold the lock.
    QLocalServer::removeServer(serverName_);
    if (server_->listen(serverName_)) {
        connect(server_.get(), &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
    }
    return FirstCopy;
}

bool CSingleInstance::AskRunningCopyToRaise() { return Send(kRaiseRequest); }

bool CSingleInstance::AskRunningCopyToOpen(const QString& folder) {
    return Send(kOpenRequest + QUrl::toPercentEncoding(folder) + '\n');
}

bool CSingleInstance::Send(const QByteArray& request) {
    if (serverName_.isEmpty()) {
        return false;
    }
    // The running copy may still be starting up and not listen yet.
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(serverName_);
        if (socket.waitForConnected(kConnectTimeoutMs)) {
            socket.write(request);
            bool written = true;
            while (written && socket.bytesToWrite() > 0) {
                written = socket.waitForBytesWritten(kConnectTimeoutMs);
            }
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
                const QByteArray line = socket->readLine(kMaxRequestLength + 1);
                if (line == kRaiseRequest) {
                    Q_EMIT RaiseRequested();
                } else if (line.startsWith(kOpenRequest) && line.endsWith('\n')) {
                    const QByteArray encoded = line.mid(kOpenRequest.size()).chopped(1);
                    const QString folder = QUrl::fromPercentEncoding(encoded);
                    if (QDir::isAbsolutePath(folder)) {
                        Q_EMIT OpenRequested(folder);
                    }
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
