// The song's lock between programs, and the rollback journal that finishes what a
// crash interrupted.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cardfs/CardBuilder.h"
#include "cardfs/CardVolume.h"
#include "cardfs/SongJournal.h"
#include "cardfs/SongLock.h"
#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace ZQLib::ZQ;
using ZQLib::CResultDetail;
namespace CB = ZQLib::ZQ::CardBuilder;
using ::testing::HasSubstr;
using Mode = CSongLock::EMode;
using Outcome = CSongLock::EOutcome;

namespace {

// Wait budget for attempts the test expects to settle at once; a busy outcome costs at least this
// long, because the wait test below shows a refused Acquire uses its whole timeout.
constexpr std::chrono::milliseconds kShortWait{100};

// Sets an environment variable for the life of the object.
class CScopedVariable {
public:
    // The former value is recorded before anything is changed, so the destructor can put the
    // environment back as it was; a null value means the variable is unset for the object's life.
    CScopedVariable(const char* name, const char* value) : name_(name) {
        // The pointer from getenv can be invalidated by the setenv below, so its text is copied
        // into former_ first.
        if (const char* former = std::getenv(name)) {
            former_ = former;
            hadFormer_ = true;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Restores the recorded value, or unsets the variable if it was unset when the object was
    // built, so one test's environment never leaks into the next.
    ~CScopedVariable() {
        if (hadFormer_) {
            ::setenv(name_.c_str(), former_.c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }

private:
    std::string name_;
    std::string former_;
    // Tells an unset variable apart from one set to an empty string, which restoring from former_
    // alone could not do.
    bool hadFormer_ = false;
};

// A shared lock is granted to any number of holders, and an exclusive one to a single holder. A
// refused request reports what blocks it: BusyReading when readers hold the folder, BusyWriting
// when a writer does.
TEST(SongLockTest, ReadersShareAWriterIsAlone) {
    zqtest::TempDir dir;
    const std::string folder = dir.path().string();
    CSongLock reader1, reader2, writer;
    ASSERT_EQ(reader1.Acquire(folder, Mode::Shared, kShortWait), Outcome::Locked);
    ASSERT_EQ(reader2.Acquire(folder, Mode::Shared, kShortWait), Outcome::Locked);
    EXPECT_EQ(writer.Acquire(folder, Mode::Exclusive, kShortWait), Outcome::BusyReading);
    // A refused Acquire leaves the object holding nothing.
    EXPECT_FALSE(writer.IsHeld());
    reader1.Release();
    reader2.Release();
    ASSERT_EQ(writer.Acquire(folder, Mode::Exclusive, kShortWait), Outcome::Locked);
    EXPECT_EQ(reader1.Acquire(folder, Mode::Shared, kShortWait), Outcome::BusyWriting);
    CSongLock secondWriter;
    EXPECT_EQ(secondWriter.Acquire(folder, Mode::Exclusive, kShortWait), Outcome::BusyWriting);
    // Only the busy outcomes have a reason text; Locked maps to the empty string.
    EXPECT_THAT(CSongLock::BusyReason(Outcome::BusyWriting), HasSubstr("the song is busy: an import"));
    EXPECT_THAT(CSongLock::BusyReason(Outcome::BusyReading), HasSubstr("an export"));
    EXPECT_EQ(CSongLock::BusyReason(Outcome::Locked), "");

    // A holder changes its mode either way.
    ASSERT_EQ(writer.Acquire(folder, Mode::Shared, kShortWait), Outcome::Locked);
    EXPECT_EQ(reader1.Acquire(folder, Mode::Shared, kShortWait), Outcome::Locked);
}

TEST(SongLockTest, TheWaitIsBoundedAndALockIsTakenAsSoonAsItIsFree) {
    zqtest::TempDir dir;
    const std::string folder = dir.path().string();
    CSongLock holder, waiter;
    ASSERT_EQ(holder.Acquire(folder, Mode::Exclusive), Outcome::Locked);
    const auto start = std::chrono::steady_clock::now();
    // Here the waiter is refused only after waiting out its timeout.
    EXPECT_EQ(waiter.Acquire(folder, Mode::Exclusive, std::chrono::milliseconds(300)), Outcome::BusyWriting);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The refusal must come no sooner than the full 300 ms, which shows Acquire keeps retrying
    // until the deadline.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(3));  // bounded, not a measure of speed
    holder.Release();
    // With a zero wait Acquire makes one attempt, and that attempt succeeds because the holder has
    // released.
    EXPECT_EQ(waiter.Acquire(folder, Mode::Exclusive, std::chrono::milliseconds(0)), Outcome::Locked);
}

// The system drops the lock of a program that dies, however it dies.
TEST(SongLockTest, ALockDiesWithItsHolder) {
    zqtest::TempDir dir;
    const std::string folder = dir.path().string();
    // The pipe makes the parent block until the child reports whether it holds the lock; without
    // it the parent could test the lock before the child took it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Child process: takes the exclusive lock, reports 'L' on success or 'F' on failure, then
    // sleeps until it is killed.
    if (child == 0) {
        CSongLock lock;
        const char state = lock.Acquire(folder, Mode::Exclusive) == Outcome::Locked ? 'L' : 'F';
        (void)::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'L');
    CSongLock lock;
    // From another process the lock is seen as held for writing.
    EXPECT_EQ(lock.Acquire(folder, Mode::Shared, kShortWait), Outcome::BusyWriting);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(lock.Acquire(folder, Mode::Shared, kShortWait), Outcome::Locked);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(SongLockTest, AMissingFolderCannotBeLocked) {
    zqtest::TempDir dir;
    CSongLock lock;
    // Locking needs the folder to exist: a missing one yields Failed, and LastError holds the
    // errno, here ENOENT.
    EXPECT_EQ(lock.Acquire((dir.path() / "none").string(), Mode::Shared, kShortWait), Outcome::Failed);
    EXPECT_EQ(lock.LastError(), ENOENT);
}

// XDG_STATE_HOME is used when it holds an absolute path. When it is unset, empty or relative, the
// folder is built under HOME/.local/state instead; either way zqwc/journals is appended.
TEST(JournalFolderTest, StateHomeThenHome) {
    {
        CScopedVariable state("XDG_STATE_HOME", "/var/tmp/state");
        EXPECT_EQ(JournalFolder(), "/var/tmp/state/zqwc/journals");
    }
    CScopedVariable home("HOME", "/home/someone");
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/state"}) {
        CScopedVariable state("XDG_STATE_HOME", ignored);
        EXPECT_EQ(JournalFolder(), "/home/someone/.local/state/zqwc/journals");
    }
}

// A song folder with three files, and a journal of a change to them.
class SongJournalTest : public ::testing::Test {
protected:
    // Builds the song folder and a journal of a three-part change. DATA grows from 1000 to 3000
    // bytes; TABLE gets {20,30,40,50} at offset 2, over {3,4,5,6}; INFO gets {0} at offset 1, over
    // a 9. Entries record the files' current contents, so they are made before any change, and
    // `before` snapshots that state. Tests call SetUp again to reset the files between cases.
    void SetUp() override {
        fs::create_directories(folder);
        zqtest::WriteBytes(folder / "DATA", std::vector<uint8_t>(1000, 0x11));
        zqtest::WriteBytes(folder / "TABLE", {1, 2, 3, 4, 5, 6, 7, 8});
        zqtest::WriteBytes(folder / "INFO", {9, 9, 9});
        // The folder path is stored resolved, which is why a link to the same folder finds the
        // same journal further down.
        journal.songFolder = RealFolderPath(folder.string());
        journal.entries.resize(3);
        CResultDetail problem;
        ASSERT_TRUE(JournalGrowth((folder / "DATA").string(), 3000, journal.entries[0], problem));
        ASSERT_TRUE(JournalRegion((folder / "TABLE").string(), 2, {20, 30, 40, 50}, journal.entries[1], problem));
        ASSERT_TRUE(JournalRegion((folder / "INFO").string(), 1, {0}, journal.entries[2], problem));
        before = zqtest::SnapshotTree(folder);
    }

    // What the change does, all of it.
    void Complete() const {
        fs::resize_file(folder / "DATA", 3000);
        zqtest::PatchBytes(folder / "TABLE", 2, {20, 30, 40, 50});
        zqtest::PatchBytes(folder / "INFO", 1, {0});
    }

    // Lists every regular file under the fixture's state home, at any depth; an empty list means
    // no journal or leftover is present.
    std::vector<fs::path> JournalFiles() const {
        std::vector<fs::path> files;
        if (fs::exists(stateHome)) {
            for (const auto& entry : fs::recursive_directory_iterator(stateHome)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
        }
        return files;
    }

    // Members are built in declaration order: folder and stateHome need dir, and `state` needs
    // stateHome. In reverse order, the variable is restored before the temporary directory is
    // deleted.
    zqtest::TempDir dir;
    fs::path folder = dir.path() / "card" / "SONG0001.ZQ0";
    fs::path stateHome = dir.path() / "state";
    // Every journal the fixture writes goes under the temporary state home, not the user's.
    CScopedVariable state{"XDG_STATE_HOME", stateHome.c_str()};
    CSongJournal journal;
    zqtest::TreeSnapshot before;
};

TEST_F(SongJournalTest, EntriesKeepWhatTheFilesHoldNow) {
    const CJournalEntry& data = journal.entries[0];
    EXPECT_EQ(data.name, "DATA");
    EXPECT_TRUE(data.existed);
    // A growth entry keeps the length before the change and the length after it.
    EXPECT_EQ(data.formerLength, 1000u);
    EXPECT_EQ(data.newLength, 3000u);
    const CJournalEntry& table = journal.entries[1];
    EXPECT_EQ(table.formerLength, 8u);
    EXPECT_EQ(table.newLength, 8u);
    EXPECT_EQ(table.regionOffset, 2u);
    // The region entry saved bytes 2 to 5 of {1..8}, that is {3,4,5,6}, so they can be written
    // back.
    EXPECT_EQ(table.formerBytes, (std::vector<uint8_t>{3, 4, 5, 6}));
    CJournalEntry missing;
    CResultDetail problem;
    // Journaling growth of a file that does not exist succeeds, and the entry notes that the file
    // is new.
    ASSERT_TRUE(JournalGrowth((folder / "NEW").string(), 50, missing, problem));
    EXPECT_FALSE(missing.existed);
    // INFO holds 3 bytes, so a 2-byte region at offset 2 would need bytes 2 and 3. The request is
    // refused, and the problem names the file.
    EXPECT_FALSE(JournalRegion((folder / "INFO").string(), 2, {1, 2}, missing, problem));  // past its end
    EXPECT_EQ(problem.subject, (folder / "INFO").string());
}

TEST_F(SongJournalTest, WrittenReadAndRemoved) {
    CResultDetail problem;
    ASSERT_TRUE(journal.Write(problem)) << problem.Text();
    const std::vector<fs::path> files = JournalFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), stateHome / "zqwc" / "journals");
    // Masked with perms::all, the journal folder's parent must grant rights to its owner alone
    // (0700).
    EXPECT_EQ(fs::status(stateHome / "zqwc").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(HasJournal(folder.string()));

    CSongJournal read;
    ASSERT_EQ(CSongJournal::Read(journal.songFolder, read, problem), CSongJournal::ERead::Read);
    ASSERT_EQ(read.entries.size(), 3u);
    EXPECT_EQ(read.songFolder, journal.songFolder);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(read.entries[i].name, journal.entries[i].name);
        EXPECT_EQ(read.entries[i].existed, journal.entries[i].existed);
        EXPECT_EQ(read.entries[i].formerLength, journal.entries[i].formerLength);
        EXPECT_EQ(read.entries[i].newLength, journal.entries[i].newLength);
        EXPECT_EQ(read.entries[i].regionOffset, journal.entries[i].regionOffset);
        EXPECT_EQ(read.entries[i].formerBytes, journal.entries[i].formerBytes);
        EXPECT_EQ(read.entries[i].newBytes, journal.entries[i].newBytes);
    }
    // The same folder reached through a link has the same journal.
    fs::create_directory_symlink(folder, dir.path() / "link");
    // The journal is found through a symlink too, since lookups go by the resolved folder.
    EXPECT_TRUE(HasJournal((dir.path() / "link").string()));

    ASSERT_TRUE(journal.Remove(problem));
    EXPECT_TRUE(JournalFiles().empty());
    EXPECT_FALSE(HasJournal(folder.string()));
    // Once removed, the journal reads as None, not Damaged.
    EXPECT_EQ(CSongJournal::Read(journal.songFolder, read, problem), CSongJournal::ERead::None);
}

TEST_F(SongJournalTest, DamagedOrForeignJournalsAreNotBelieved) {
    CResultDetail problem;
    ASSERT_TRUE(journal.Write(problem));
    const fs::path path = CSongJournal::PathFor(journal.songFolder);
    const std::vector<uint8_t> good = zqtest::ReadBytes(path);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> flipped = good;
    // Flips one bit of the middle byte; the check on the content must notice it.
    flipped[good.size() / 2] ^= 0x40;
    // Drops the last 9 bytes of the journal file.
    std::vector<uint8_t> cut(good.begin(), good.end() - 9);
    const Case cases[] = {
        {"a byte changed", flipped},
        {"cut short", cut},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zqtest::WriteBytes(path, c.bytes);
        CSongJournal read;
        EXPECT_EQ(CSongJournal::Read(journal.songFolder, read, problem), CSongJournal::ERead::Damaged);
    }
    // A journal of another folder under this folder's name.
    CSongJournal other = journal;
    // A valid journal that records a different folder, renamed to this folder's path, is rejected
    // as Damaged. Read evidently checks the recorded folder, not just the file's own integrity.
    other.songFolder = journal.songFolder + "-other";
    ASSERT_TRUE(other.Write(problem));
    fs::rename(CSongJournal::PathFor(other.songFolder), path);
    CSongJournal read;
    EXPECT_EQ(CSongJournal::Read(journal.songFolder, read, problem), CSongJournal::ERead::Damaged);
    EXPECT_THAT(problem.reason, HasSubstr("not a rollback journal of this song"));
}

// Inspect compares the files with the journal. It returns Before when nothing has changed, and
// Completed when every file matches its new content. It returns HalfWay when each file is as it
// was, as the change leaves it, or in between: DATA at 2000 lies between 1000 and 3000, and a torn
// TABLE mixes new and old bytes. Anything outside those bounds is Elsewhere.
TEST_F(SongJournalTest, InspectTellsHowFarTheChangeGot) {
    struct Case {
        const char* what;
        std::function<void()> change;
        CSongJournal::EState state;
    };
    const Case cases[] = {
        {"nothing done", [] {}, CSongJournal::EState::Before},
        {"data grown part of the way", [&] { fs::resize_file(folder / "DATA", 2000); }, CSongJournal::EState::HalfWay},
        {"data grown all the way", [&] { fs::resize_file(folder / "DATA", 3000); }, CSongJournal::EState::HalfWay},
        {"table torn",
         [&] {
             fs::resize_file(folder / "DATA", 3000);
             zqtest::PatchBytes(folder / "TABLE", 2, {20, 30});
         },
         CSongJournal::EState::HalfWay},
        {"all but the last file",
         [&] {
             fs::resize_file(folder / "DATA", 3000);
             zqtest::PatchBytes(folder / "TABLE", 2, {20, 30, 40, 50});
         },
         CSongJournal::EState::HalfWay},
        {"everything", [&] { Complete(); }, CSongJournal::EState::Completed},
        {"data longer than the change makes it", [&] { fs::resize_file(folder / "DATA", 3001); },
         CSongJournal::EState::Elsewhere},
        {"data shorter than it was", [&] { fs::resize_file(folder / "DATA", 999); }, CSongJournal::EState::Elsewhere},
        {"a table byte neither as it was nor as the change writes it",
         [&] { zqtest::PatchBytes(folder / "TABLE", 3, {77}); }, CSongJournal::EState::Elsewhere},
        {"a file gone", [&] { fs::remove(folder / "INFO"); }, CSongJournal::EState::Elsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewrites the files and the journal so each case starts from the untouched state.
        SetUp();
        c.change();
        EXPECT_EQ(journal.Inspect(), c.state);
    }
}

// DATA is partly grown, TABLE partly written and INFO fully written. RollBack must restore all
// three exactly, after which Inspect sees nothing done.
TEST_F(SongJournalTest, RollBackPutsEveryFileBack) {
    fs::resize_file(folder / "DATA", 2500);
    zqtest::PatchBytes(folder / "TABLE", 2, {20, 30, 40});
    zqtest::PatchBytes(folder / "INFO", 1, {0});
    CResultDetail problem;
    ASSERT_TRUE(journal.RollBack(problem)) << problem.Text();
    EXPECT_EQ(zqtest::SnapshotTree(folder), before);
    EXPECT_EQ(journal.Inspect(), CSongJournal::EState::Before);

    // A file that the change created is removed.
    CJournalEntry created;
    // The entry for a file the change creates is marked as new. A 100-byte NEW, short of its
    // 500-byte target, counts as half-way, and RollBack deletes the file instead of truncating it.
    ASSERT_TRUE(JournalGrowth((folder / "NEW").string(), 500, created, problem));
    journal.entries.insert(journal.entries.begin(), created);
    zqtest::WriteBytes(folder / "NEW", std::vector<uint8_t>(100, 1));
    EXPECT_EQ(journal.Inspect(), CSongJournal::EState::HalfWay);
    ASSERT_TRUE(journal.RollBack(problem));
    EXPECT_FALSE(fs::exists(folder / "NEW"));
    EXPECT_EQ(zqtest::SnapshotTree(folder), before);
}

// RecoverSong undoes a change that stopped before or during its edits, and keeps one that
// finished. It drops the journal without touching files that match neither state. In every case
// the journal is removed, and a second call finds nothing to do.
TEST_F(SongJournalTest, RecoveryUndoesKeepsOrLeavesAlone) {
    struct Case {
        const char* what;
        std::function<void()> crash;  // what the interrupted change left
        ERecovery recovery;
        bool asBefore;  // else as the change leaves it, or as `crash` left it
        const char* note;
    };
    const Case cases[] = {
        {"interrupted before the first change", [] {}, ERecovery::Undone, true, "before it changed anything"},
        {"interrupted half-way",
         [&] {
             fs::resize_file(folder / "DATA", 3000);
             zqtest::PatchBytes(folder / "TABLE", 2, {20, 30});
         },
         ERecovery::Undone, true, "was undone"},
        {"interrupted after the last change", [&] { Complete(); }, ERecovery::Kept, false, "its take is kept"},
        {"changed elsewhere since", [&] { zqtest::PatchBytes(folder / "TABLE", 2, {99}); }, ERecovery::Dropped, false,
         "changed elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        CResultDetail problem;
        ASSERT_TRUE(journal.Write(problem));
        c.crash();
        // Snapshot after the crash, compared below whenever recovery must leave the files alone.
        const zqtest::TreeSnapshot crashed = zqtest::SnapshotTree(folder);
        CResultDetail note;
        EXPECT_EQ(RecoverSong(folder.string(), note, problem), c.recovery);
        EXPECT_THAT(note.reason, HasSubstr(c.note));
        EXPECT_EQ(note.subject, folder.string());
        EXPECT_TRUE(JournalFiles().empty());
        if (c.asBefore) {
            EXPECT_EQ(zqtest::SnapshotTree(folder), before);
        } else {
            EXPECT_EQ(zqtest::SnapshotTree(folder), crashed);
        }
        // Nothing is left to recover.
        EXPECT_EQ(RecoverSong(folder.string(), note, problem), ERecovery::None);
    }
}

// A journal cut to 20 bytes cannot be trusted to roll back, so recovery drops it, leaves DATA at
// 3000 bytes and removes the file.
TEST_F(SongJournalTest, ADamagedJournalIsDroppedAndAHalfWrittenOneCleared) {
    CResultDetail problem;
    ASSERT_TRUE(journal.Write(problem));
    fs::resize_file(folder / "DATA", 3000);
    const fs::path path = CSongJournal::PathFor(journal.songFolder);
    fs::resize_file(path, 20);
    CResultDetail note;
    EXPECT_EQ(RecoverSong(folder.string(), note, problem), ERecovery::Dropped);
    EXPECT_THAT(note.reason, HasSubstr("damaged rollback journal"));
    EXPECT_EQ(fs::file_size(folder / "DATA"), 3000u);  // left as it is
    EXPECT_TRUE(JournalFiles().empty());

    // A journal that a crash interrupted while it was written: the change never began.
    zqtest::WriteBytes(path.string() + ".tmp", {1, 2, 3});
    EXPECT_TRUE(HasJournal(folder.string()));
    EXPECT_EQ(RecoverSong(folder.string(), note, problem), ERecovery::None);
    EXPECT_TRUE(JournalFiles().empty());
}

// Recovery needs a writable card; on a write-protected one it fails and the journal
// stays for a later try.
TEST_F(SongJournalTest, RecoveryOnAWriteProtectedCardWaits) {
    // Skips the test where private mounts are not available.
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    CResultDetail problem;
    ASSERT_TRUE(journal.Write(problem));
    fs::resize_file(folder / "DATA", 3000);
    // Within the private mount namespace, the card is read-only for the child alone. The child
    // returns 10, 11 or 12 to name the step that went wrong, and 0 when recovery failed with the
    // expected reason.
    const int result = zqtest::RunInMountNamespace([&] {
        if (!zqtest::BindReadOnly(folder.parent_path().string()))
            return 10;
        CResultDetail note, failure;
        if (RecoverSong(folder.string(), note, failure) != ERecovery::Failed)
            return 11;
        return failure.reason.find("Read-only file system") != std::string::npos ? 0 : 12;
    });
    EXPECT_EQ(result, 0);
    // The failed recovery kept the journal. Outside the namespace the card is writable, so a later
    // recovery can still undo the change.
    EXPECT_EQ(JournalFiles().size(), 1u);
    CResultDetail note;
    EXPECT_EQ(RecoverSong(folder.string(), note, problem), ERecovery::Undone);
    EXPECT_EQ(zqtest::SnapshotTree(folder), before);
}

// A journal that cannot be written stops the change before it begins.
TEST_F(SongJournalTest, AJournalThatCannotBeWrittenLeavesNothing) {
    // A regular file at the state home makes creating the journal folder beneath it fail with
    // ENOTDIR. Write reports the system's text for that error and fails before any song file is
    // touched.
    zqtest::WriteBytes(stateHome, {1});  // a file where the folder should be
    CResultDetail problem;
    EXPECT_FALSE(journal.Write(problem));
    EXPECT_EQ(problem.reason, "Not a directory");
}

}  // namespace
