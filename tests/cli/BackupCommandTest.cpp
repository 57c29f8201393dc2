// zqcard backup run as users run it: what it prints and its exit status, a damaged
// song, Ctrl-C, and a run killed part-way then run again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "../backup/BackupCards.h"
#include "ChildProcess.h"
#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The files of a backup folder, by their paths relative to it, with their content; the
// temporary files of a run that was stopped are among them, as they begin with a dot.
zqtest::TreeSnapshot Cells(const fs::path& folder) {
    zqtest::TreeSnapshot files = zqtest::SnapshotTree(folder);
    files.erase("manifest.json");
    return files;
}

// Whether a file of the backup is in place below `folder` (not a temporary file); the
// folder changes while it is looked at.
bool AnyFileInPlace(const fs::path& folder) {
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (entry->path().extension() == ".wav" && name[0] != '.') {
            return true;
        }
    }
    return false;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

class BackupCommand : public ::testing::Test {
protected:
    zqtest::TempDir dir;
    fs::path card = dir.path() / "card";
    fs::path out = dir.path() / "backup";
};

TEST_F(BackupCommand, PrintsTheFilesWrittenAndASummaryAndKeepsThemTheNextTime) {
    backuptest::BuildBackupCard(card);
    const clitest::CRunResult first =
        clitest::RunZqcard({"backup", card.string(), out.string(), "--pairs", "--jobs", "2"});
    EXPECT_EQ(first.status, 0) << first.err;
    std::vector<std::string> printed = Lines(first.out);
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, (std::vector<std::string>{(out / "0001 Night_Drive_/0001_01_01.wav").string(),
                                                 (out / "0001 Night_Drive_/0001_03_02.wav").string(),
                                                 (out / "0001 Night_Drive_/0001_0506_01.wav").string(),
                                                 (out / "0002 Four Track/0002_02_01.wav").string()}));
    EXPECT_EQ(first.err, "zqcard: 4 written, 0 skipped, 0 failed\n") << "no bar when stderr is no terminal";

    const clitest::CRunResult second = clitest::RunZqcard({"backup", card.string(), out.string(), "--pairs", "-q"});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "zqcard: 0 written, 4 skipped, 0 failed\n");
}

TEST_F(BackupCommand, ADamagedSongIsNamedAndTheExitStatusIsTheFirstFailure) {
    backuptest::BuildBackupCard(card);
    fs::resize_file(backuptest::SongFolder(card, 1) / "TAKE_DAT.ZQ0", 16384);
    const clitest::CRunResult run = clitest::RunZqcard({"backup", card.string(), out.string(), "--aiff-not"});
    EXPECT_EQ(run.status, 64) << "an unknown option is a usage error";

    const clitest::CRunResult damaged = clitest::RunZqcard({"backup", card.string(), out.string(), "--format", "aiff"});
    EXPECT_EQ(damaged.status, 8);
    EXPECT_THAT(damaged.err,
                HasSubstr("zqcard: 0001 Night_Drive_/0001_03_02.aif (3/2): Failed to read track.: cell 3/2"));
    EXPECT_THAT(damaged.err, HasSubstr("zqcard: 2 written, 0 skipped, 2 failed\n"));
    EXPECT_TRUE(fs::exists(out / "0002 Four Track" / "0002_02_01.aif"));
}

TEST_F(BackupCommand, BadArgumentsAreUsageErrors) {
    backuptest::BuildBackupCard(card);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"backup", card.string(), out.string(), "--format", "flac"},
          std::vector<std::string>{"backup", card.string(), out.string(), "--jobs", "0"},
          std::vector<std::string>{"backup", card.string(), ""}, std::vector<std::string>{"backup", card.string()}}) {
        const clitest::CRunResult run = clitest::RunZqcard(arguments);
        EXPECT_EQ(run.status, 64) << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(BackupCommand, AFolderInTheRecordersOwnFolderIsRefusedWithItsName) {
    backuptest::BuildBackupCard(card);
    const fs::path recorder = card / "Kyntel";
    const fs::path folder = recorder / "Zq0" / "backup";
    const clitest::CRunResult run = clitest::RunZqcard({"backup", card.string(), folder.string()});
    EXPECT_EQ(run.status, 11);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "zqcard: Failed to write wave file.: " + folder.string() +
                           ": is the recorder's own folder on the card (" + recorder.string() +
                           ") or lies in it; choose a folder outside it\n");
    EXPECT_FALSE(fs::exists(folder));
}

// A backup folder that is read-only but for the song folder of a file that fails: both
// the file and the manifest are reported, and the exit status is the file's.
TEST_F(BackupCommand, AManifestThatCannotBeWrittenIsReportedWhateverElseFailed) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    backuptest::BuildBackupCard(card);
    ASSERT_EQ(clitest::RunZqcard({"backup", card.string(), out.string()}).status, 0);
    const fs::path song = out / "0001 Night_Drive_";
    fs::remove(song / "0001_03_02.wav");
    fs::resize_file(backuptest::SongFolder(card, 1) / "TAKE_DAT.ZQ0", 16384);
    const fs::path keep = dir.path() / "keep";
    fs::create_directories(keep);
    const int status = zqtest::RunInMountNamespace([&]() -> int {
        if (::mount(song.c_str(), keep.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            !zqtest::BindReadOnly(out.string()) ||
            ::mount(keep.c_str(), song.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return 2;
        }
        const clitest::CRunResult run = clitest::RunZqcard({"backup", card.string(), out.string()});
        EXPECT_EQ(run.status, 8);
        EXPECT_THAT(run.err,
                    HasSubstr("zqcard: 0001 Night_Drive_/0001_03_02.wav (3/2): Failed to read track.: cell 3/2"));
        EXPECT_THAT(run.err, HasSubstr("zqcard: Failed to write wave file.: " + (out / "manifest.json").string() +
                                       ": Read-only file system\n"));
        EXPECT_THAT(run.err, HasSubstr("zqcard: 0 written, 3 skipped, 1 failed\n"));
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
}

// A card whose files take a while to write (about 60 MB each), so that a signal lands
// while they are written.
constexpr uint32_t kLongRepeats = 600;

TEST_F(BackupCommand, ARunKilledOrInterruptedPartWayLeavesOnlyWholeFilesAndTheNextRunCompletesIt) {
    backuptest::BuildBackupCard(card, kLongRepeats);
    const fs::path clean = dir.path() / "clean";
    ASSERT_EQ(clitest::RunZqcard({"backup", card.string(), clean.string(), "-q"}).status, 0);
    const zqtest::TreeSnapshot complete = Cells(clean);
    ASSERT_EQ(complete.size(), 4u);

    struct Case {
        int signal;
        int status;
    };
    for (const Case c : {Case{SIGKILL, -SIGKILL}, Case{SIGINT, 130}}) {
        SCOPED_TRACE(c.signal);
        fs::remove_all(out);
        // One worker: after the first file, three remain to be stopped in, however busy
        // the machine is.
        clitest::CChildProcess child(
            clitest::ZqcardCommand({"backup", card.string(), out.string(), "--jobs", "1", "-q"}));
        // Once a file is in place and the manifest names it, while others are being written.
        ASSERT_TRUE(clitest::WaitWhileRunning(child, [&] {
            return AnyFileInPlace(out) && fs::exists(out / "manifest.json");
        })) << "the backup ended before it could be stopped";
        child.Signal(c.signal);
        const clitest::CRunResult stopped = child.Wait();
        EXPECT_EQ(stopped.status, c.status) << stopped.err;
        size_t whole = 0;
        for (const auto& [path, content] : Cells(out)) {
            const std::string name = fs::path(path).filename().string();
            if (name[0] == '.') {
                EXPECT_EQ(c.signal, SIGKILL) << "only a killed run leaves a temporary file: " << path;
                continue;
            }
            ++whole;
            EXPECT_EQ(content, complete.at(path)) << "a file in place is whole: " << path;
        }
        EXPECT_GE(whole, 1u);
        EXPECT_LT(whole, 4u);
        if (c.signal == SIGINT) {
            EXPECT_THAT(stopped.err, HasSubstr("(interrupted)"));
        }

        const clitest::CRunResult resumed = clitest::RunZqcard({"backup", card.string(), out.string(), "-q"});
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_THAT(resumed.out + resumed.err, Not(HasSubstr(" 0 skipped"))) << "what was in place is kept";
        EXPECT_EQ(Cells(out), complete) << "the backup is complete, and nothing else is there";
    }
}

}  // namespace
