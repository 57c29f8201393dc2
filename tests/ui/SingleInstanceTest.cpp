// One copy per program name and user: starts of the built program against a running
// copy, in this process or in another.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "support/TempDir.h"
#include "ui/SingleInstance.h"
#include "ui/logic/ProgramIdentity.h"

using namespace ZQWC;

namespace {

// Generous bounds against a hang, not speed goals: a sanitized start can take seconds.
constexpr int kStartBoundMs = 60000;

// The built program copied under a name of its own into a fresh folder, so that its
// lock, its channel and its settings file belong to this test alone.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& stem) {
        std::random_device random;
        name_ = QString::fromStdString(stem + "-" + std::to_string(random() % 1000000));
        path_ = QString::fromStdString((dir_.path() / name_.toStdString()).string());
        std::filesystem::copy_file(ZQWC_PROGRAM_FILE, path_.toStdString());
    }
    // A copy that was killed leaves its lock file and channel behind.
    ~ProgramCopy() {
        QFile::remove(CSingleInstance(key()).LockFilePath());
        QLocalServer::removeServer(key());
    }

    const QString& name() const { return name_; }
    QString key() const { return QString::fromStdString(InstanceKey(name_.toStdString(), CurrentUserName())); }
    QString settingsFile() const { return path_ + ".ini"; }

    // Starts the copy on the offscreen platform.
    void Start(QProcess& process) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(dir_.path().string()));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(path_, {});
        ASSERT_TRUE(process.waitForStarted(kStartBoundMs));
    }

private:
    zqtest::TempDir dir_;
    QString name_;
    QString path_;
};

// Waits, handling events, until the process ends or the bound passes.
bool WaitForEnd(QProcess& process) {
    QDeadlineTimer deadline(kStartBoundMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QTest::qWait(20);
    }
    return process.state() == QProcess::NotRunning;
}

// Waits until the running copy holds its lock: the lock file names its process.
bool WaitForLockOf(const CSingleInstance& probe, const QProcess& process) {
    QDeadlineTimer deadline(kStartBoundMs);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        QFile lock(probe.LockFilePath());
        if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == process.processId()) {
            return true;
        }
        QTest::qWait(20);
    }
    return false;
}

void Stop(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kStartBoundMs);
    }
}

TEST(SingleInstance, ASecondStartRaisesTheRunningCopyAndEndsAtOnce) {
    ProgramCopy program("zqwc-instance");
    CSingleInstance running(program.key());
    ASSERT_EQ(running.Start(), CSingleInstance::FirstCopy);
    QSignalSpy raised(&running, &CSingleInstance::RaiseRequested);

    QProcess second;
    program.Start(second);
    ASSERT_TRUE(WaitForEnd(second)) << "the second start must not stay";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    if (raised.count() == 0) {
        raised.wait(kStartBoundMs);
    }
    EXPECT_EQ(raised.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(program.settingsFile())) << "the second start touched no settings";
}

TEST(SingleInstance, TwoStartsOfTheProgramLeaveOneRunning) {
    ProgramCopy program("zqwc-twice");
    CSingleInstance probe(program.key());
    QProcess first;
    program.Start(first);
    ASSERT_TRUE(WaitForLockOf(probe, first));

    QProcess second;
    program.Start(second);
    ASSERT_TRUE(WaitForEnd(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(probe.Start(), CSingleInstance::AnotherCopy);

    // A copy that died leaves a stale lock; the next start runs all the same.
    Stop(first);
    QProcess third;
    program.Start(third);
    EXPECT_TRUE(WaitForLockOf(probe, third));
    EXPECT_EQ(third.state(), QProcess::Running);
    Stop(third);
}

TEST(SingleInstance, ACopyUnderAnotherNameRunsBesideTheFirst) {
    ProgramCopy program("zqwc-first");
    ProgramCopy renamed("zqwc-renamed");
    CSingleInstance running(program.key());
    ASSERT_EQ(running.Start(), CSingleInstance::FirstCopy);
    QSignalSpy raised(&running, &CSingleInstance::RaiseRequested);

    CSingleInstance probe(renamed.key());
    QProcess other;
    renamed.Start(other);
    EXPECT_TRUE(WaitForLockOf(probe, other)) << "the renamed copy takes a lock of its own and stays";
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_EQ(raised.count(), 0);
    Stop(other);
}

TEST(SingleInstance, TheLockIsHeldForTheWholeRun) {
    ProgramCopy program("zqwc-held");
    CSingleInstance first(program.key());
    ASSERT_EQ(first.Start(), CSingleInstance::FirstCopy);
    // Older locks than Qt's default staleness age must still count as held.
    QFile lock(first.LockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    lock.close();
    CSingleInstance second(program.key());
    EXPECT_EQ(second.Start(), CSingleInstance::AnotherCopy);
    EXPECT_TRUE(second.AskRunningCopyToRaise());
}

}  // namespace
