// One copy per program name and user: starts of the built program against a running
// copy, in this process or in another; the folder a start is given, opened at once or
// handed to the running copy; where the lock, the channel and the settings live.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "UiCards.h"
#include "support/TempDir.h"
#include "ui/ProgramSettings.h"
#include "ui/SingleInstance.h"
#include "ui/logic/ProgramIdentity.h"

using namespace ZQWC;
namespace fs = std::filesystem;

namespace {

// Generous bounds against a hang, not speed goals: a sanitized start can take seconds.
constexpr int kStartBoundMs = 60000;

QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

// The built program copied under a name of its own into a fresh folder, with a runtime
// folder and a configuration folder of its own, so that its lock, its channel and its
// settings belong to this test alone.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& stem) {
        std::random_device random;
        name_ = QString::fromStdString(stem + "-" + std::to_string(random() % 1000000));
        fs::create_directory(dir_.path() / "bin");
        path_ = Q(dir_.path() / "bin" / name_.toStdString());
        fs::copy_file(ZQWC_PROGRAM_FILE, path_.toStdString());
        runtimeFolder_ = MakePrivateFolder("run");
        fs::create_directory(dir_.path() / "config");
    }

    const fs::path& folder() const { return dir_.path(); }
    const QString& name() const { return name_; }
    const QString& path() const { return path_; }
    const QString& runtimeFolder() const { return runtimeFolder_; }
    QString key() const { return QString::fromStdString(InstanceKey(name_.toStdString(), CurrentUserName())); }
    // Where the copy keeps its settings as an installed program, and as a portable one.
    QString settingsFile() const {
        return Q(dir_.path() / "config" / name_.toStdString() / (name_ + ".ini").toStdString());
    }
    QString portableSettingsFile() const { return path_ + ".ini"; }

    // A folder only its user may enter, as a runtime folder must be.
    QString MakePrivateFolder(const std::string& name) const {
        const fs::path folder = dir_.path() / name;
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        return Q(folder);
    }

    QProcessEnvironment Environment(const QString& runtimeFolder) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", Q(dir_.path() / "config"));
        environment.insert("XDG_RUNTIME_DIR", runtimeFolder);
        return environment;
    }

    // Starts the copy on the offscreen platform.
    void Start(QProcess& process, const QStringList& arguments = {}) const {
        Start(process, arguments, Environment(runtimeFolder_));
    }
    void Start(QProcess& process, const QStringList& arguments, const QProcessEnvironment& environment) const {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(path_, arguments);
        ASSERT_TRUE(process.waitForStarted(kStartBoundMs));
    }

private:
    zqtest::TempDir dir_;
    QString name_;
    QString path_;
    QString runtimeFolder_;
};

// Waits, handling events, until the process ends or the bound passes.
bool WaitForEnd(QProcess& process) {
    QDeadlineTimer deadline(kStartBoundMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QTest::qWait(20);
    }
    return process.state() == QProcess::NotRunning;
}

// Waits until the running copy holds the lock at `lockFile`: the lock file names its
// process.
bool WaitForLock(const QString& lockFile, const QProcess& process) {
    QDeadlineTimer deadline(kStartBoundMs);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        QFile lock(lockFile);
        if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == process.processId()) {
            return true;
        }
        QTest::qWait(20);
    }
    return false;
}

bool WaitForLockOf(const CSingleInstance& probe, const QProcess& process) {
    return WaitForLock(probe.LockFilePath(), process);
}

// Waits until the settings file lists `folder` among the card folders of the drive list.
bool WaitForCardFolder(const QString& settingsFile, const QString& folder) {
    QDeadlineTimer deadline(kStartBoundMs);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(settingsFile) && CProgramSettings(settingsFile).CardFolders().contains(folder)) {
            return true;
        }
        QTest::qWait(50);
    }
    return false;
}

void Stop(QProcess& process) {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(kStartBoundMs);
    }
}

// A card below `parent`; returns its root.
QString BuildCard(const fs::path& parent) {
    const fs::path root = parent / "card";
    std::string error;
    EXPECT_TRUE(zquitest::CB::Build(root.string(), zquitest::DemoCard(), &error)) << error;
    return Q(root);
}

TEST(SingleInstance, ASecondStartRaisesTheRunningCopyAndEndsAtOnce) {
    ProgramCopy program("zqwc-instance");
    CSingleInstance running(program.runtimeFolder(), program.key());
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

TEST(SingleInstance, ASecondStartHandsItsFolderOverAsAnAbsolutePath) {
    ProgramCopy program("zqwc-handover");
    CSingleInstance running(program.runtimeFolder(), program.key());
    ASSERT_EQ(running.Start(), CSingleInstance::FirstCopy);
    QSignalSpy raised(&running, &CSingleInstance::RaiseRequested);
    QSignalSpy opened(&running, &CSingleInstance::OpenRequested);

    const fs::path work = program.folder() / "work";
    fs::create_directories(work / "a card");
    QProcess second;
    second.setWorkingDirectory(Q(work));
    program.Start(second, {"a card/Kyntel"});
    ASSERT_TRUE(WaitForEnd(second));
    EXPECT_EQ(second.exitCode(), 0);
    if (opened.count() == 0) {
        opened.wait(kStartBoundMs);
    }
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.front().front().toString(), Q(work / "a card" / "Kyntel"));
    EXPECT_EQ(raised.count(), 0) << "opening raises the window already";
}

TEST(SingleInstance, AnyPathCrossesTheChannelUnchanged) {
    zqtest::TempDir dir;
    const QString runtime = Q(dir.path());
    CSingleInstance running(runtime, "zqwc-channel");
    ASSERT_EQ(running.Start(), CSingleInstance::FirstCopy);
    QSignalSpy opened(&running, &CSingleInstance::OpenRequested);

    const QStringList paths = {
        "/media/me/CARD", "/home/me/two\nlines/%41 100%/caf\u00e9 \u266b",
        "/" + QString(3000, QChar(u'\u00e9')),  // 6000 bytes, 18000 when encoded
    };
    for (const QString& path : paths) {
        CSingleInstance second(runtime, "zqwc-channel");
        ASSERT_EQ(second.Start(), CSingleInstance::AnotherCopy);
        EXPECT_TRUE(second.AskRunningCopyToOpen(path));
    }
    // The requests may be read in any order.
    QTest::qWait(500);
    QDeadlineTimer deadline(kStartBoundMs);
    while (opened.count() < 2 && !deadline.hasExpired()) {
        QTest::qWait(20);
    }
    QStringList received;
    for (const QList<QVariant>& signal : opened) {
        received << signal.front().toString();
    }
    received.sort();
    EXPECT_EQ(received, (QStringList{paths[1], paths[0]})) << "a path too long for any file system is dropped";
}

TEST(SingleInstance, TwoStartsOfTheProgramLeaveOneRunning) {
    ProgramCopy program("zqwc-twice");
    CSingleInstance probe(program.runtimeFolder(), program.key());
    QProcess first;
    program.Start(first);
    ASSERT_TRUE(WaitForLockOf(probe, first));
    EXPECT_TRUE(probe.LockFilePath().startsWith(program.runtimeFolder() + "/"));

    QProcess second;
    program.Start(second);
    ASSERT_TRUE(WaitForEnd(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(probe.ServerName()).exists()) << "the channel lies beside the lock";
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
    CSingleInstance running(program.runtimeFolder(), program.key());
    ASSERT_EQ(running.Start(), CSingleInstance::FirstCopy);
    QSignalSpy raised(&running, &CSingleInstance::RaiseRequested);

    CSingleInstance probe(renamed.runtimeFolder(), renamed.key());
    QProcess other;
    renamed.Start(other);
    EXPECT_TRUE(WaitForLockOf(probe, other)) << "the renamed copy takes a lock of its own and stays";
    EXPECT_EQ(other.state(), QProcess::Running);
    EXPECT_EQ(raised.count(), 0);
    Stop(other);
}

TEST(SingleInstance, EachRuntimeFolderHasACopyOfItsOwn) {
    ProgramCopy program("zqwc-sessions");
    const QString otherRuntime = program.MakePrivateFolder("other-run");
    CSingleInstance probe(program.runtimeFolder(), program.key());
    CSingleInstance otherProbe(otherRuntime, program.key());

    QProcess first;
    program.Start(first);
    ASSERT_TRUE(WaitForLockOf(probe, first));
    QProcess second;
    program.Start(second, {}, program.Environment(otherRuntime));
    EXPECT_TRUE(WaitForLockOf(otherProbe, second)) << "another runtime folder: another copy that stays";
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(second.state(), QProcess::Running);
    Stop(first);
    Stop(second);
}

TEST(SingleInstance, AnotherUserRunsACopyOfItsOwn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run a copy as another user";
    }
    const struct passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr || QStandardPaths::findExecutable("setpriv").isEmpty()) {
        GTEST_SKIP() << "needs the user nobody and setpriv";
    }
    ProgramCopy program("zqwc-users");
    // Both users share one temporary folder, as they share /tmp. This user has no
    // XDG_RUNTIME_DIR; the other has inherited one that is not theirs (as after su or
    // sudo -E). Each gets a private runtime folder of its own in the temporary folder.
    const fs::path shared = program.folder() / "tmp";
    fs::create_directory(shared);
    fs::permissions(program.folder(), fs::perms::all, fs::perm_options::replace);
    fs::permissions(program.folder() / "bin", fs::perms::all, fs::perm_options::replace);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    fs::permissions(program.folder() / "config", fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    QProcessEnvironment environment = program.Environment(QString());
    environment.remove("XDG_RUNTIME_DIR");
    environment.insert("TMPDIR", Q(shared));
    environment.insert("HOME", Q(shared));

    QProcess mine;
    program.Start(mine, {}, environment);
    const QString myLock = Q(shared / ("runtime-" + CurrentUserName())) + "/" + program.key() + ".lock";
    ASSERT_TRUE(WaitForLock(myLock, mine));

    QProcess theirs;
    environment.insert("XDG_RUNTIME_DIR", program.runtimeFolder());
    theirs.setProcessEnvironment(environment);
    theirs.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    theirs.start("setpriv", {"--reuid=" + QString::number(nobody->pw_uid), "--regid=" + QString::number(nobody->pw_gid),
                             "--clear-groups", program.path()});
    ASSERT_TRUE(theirs.waitForStarted(kStartBoundMs));
    const QString theirLock = Q(shared / "runtime-nobody") + "/" + program.name() + "-nobody.lock";
    EXPECT_TRUE(WaitForLock(theirLock, theirs)) << "the other user's copy runs beside this user's";
    EXPECT_EQ(mine.state(), QProcess::Running);
    Stop(theirs);
    Stop(mine);
}

TEST(SingleInstance, TheLockIsHeldForTheWholeRun) {
    ProgramCopy program("zqwc-held");
    CSingleInstance first(program.runtimeFolder(), program.key());
    ASSERT_EQ(first.Start(), CSingleInstance::FirstCopy);
    // Older locks than Qt's default staleness age must still count as held.
    QFile lock(first.LockFilePath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    lock.close();
    CSingleInstance second(program.runtimeFolder(), program.key());
    EXPECT_EQ(second.Start(), CSingleInstance::AnotherCopy);
    EXPECT_TRUE(second.AskRunningCopyToRaise());
}

TEST(SingleInstance, WithoutARuntimeFolderTheProgramRunsWithoutALock) {
    CSingleInstance instance(QString(), "zqwc-nowhere");
    EXPECT_EQ(instance.Start(), CSingleInstance::WithoutLock);
    EXPECT_FALSE(instance.AskRunningCopyToRaise());
}

// The folder given at start opens the card, and is listed in the drive list; the
// settings go where the copy's kind wants them.
TEST(StartFolder, AnInstalledCopyOpensTheCardAndKeepsItsSettingsInTheUsersFolder) {
    ProgramCopy program("zqwc-open");
    const QString card = BuildCard(program.folder());
    QProcess process;
    program.Start(process, {card + "/KYNTEL/zq0/SONG0001.ZQ0"});
    EXPECT_TRUE(WaitForCardFolder(program.settingsFile(), card)) << program.settingsFile().toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);
    EXPECT_FALSE(QFileInfo::exists(program.portableSettingsFile()));
    Stop(process);
}

TEST(StartFolder, APortableCopyKeepsItsSettingsBesideItself) {
    ProgramCopy program("zqwc-portable");
    const QString card = BuildCard(program.folder());
    QFile portable(program.portableSettingsFile());
    ASSERT_TRUE(portable.open(QIODevice::WriteOnly));
    portable.close();
    QProcess process;
    program.Start(process, {card});
    EXPECT_TRUE(WaitForCardFolder(program.portableSettingsFile(), card));
    EXPECT_FALSE(QFileInfo::exists(program.settingsFile()));
    Stop(process);
}

TEST(StartFolder, ASecondStartHandsItsFolderToTheRunningCopy) {
    ProgramCopy program("zqwc-second");
    const QString card = BuildCard(program.folder());
    CSingleInstance probe(program.runtimeFolder(), program.key());
    QProcess first;
    program.Start(first);
    ASSERT_TRUE(WaitForLockOf(probe, first));

    QProcess second;
    program.Start(second, {card + "/Kyntel"});
    ASSERT_TRUE(WaitForEnd(second));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitForCardFolder(program.settingsFile(), card)) << "the running copy opened the card";
    EXPECT_EQ(first.state(), QProcess::Running);
    Stop(first);
}

}  // namespace
