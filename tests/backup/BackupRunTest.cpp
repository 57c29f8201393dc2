// A whole card backed up through the backup engine: every file against the single
// export of its cells, the manifest against the files, a second run that keeps every
// file, files and songs that fail while the rest is written, a cancel, two backups into
// one folder, and a full disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BackupCards.h"
#include "app/CardSession.h"
#include "app/ExportPlan.h"
#include "backup/BackupRun.h"
#include "support/Files.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace ZQBackup;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ZQLib::ZQ::EWaveFileType;

// Records what the backup told; when asked, stops it at the first progress call after a
// file has ended.
class CRecorder : public IBackupListener {
public:
    // Every call checks that done never passes total and never goes back, so one run's progress
    // bar only fills.
    bool Progress(const CBackupProgress& progress) override {
        EXPECT_LE(progress.doneBlocks, progress.totalBlocks);
        EXPECT_GE(progress.doneBlocks, lastDone);
        lastDone = progress.doneBlocks;
        total = progress.totalBlocks;
        if (progress.cell != nullptr) {
            shownFiles.push_back(progress.cell->file);
        }
        ++calls;
        // Returning false stops the backup. FileEnded fills `ended`, so with stopOnceAFileEnded
        // set the stop comes at the first progress call after any file has ended.
        return !stopOnceAFileEnded || ended.empty();
    }
    // Keyed by file name, so a file told twice keeps its last state.
    void FileEnded(const CBackupSong&, const CBackupCell& cell) override { ended[cell.file] = cell.state; }

    bool stopOnceAFileEnded = false;
    size_t calls = 0;
    uint64_t lastDone = 0;
    uint64_t total = 0;
    std::vector<std::string> shownFiles;
    std::map<std::string, ECellState> ended;
};

// The regular files below `root` other than the manifest, relative to it.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The manifest is left out so that the list can be compared with the files the manifest
        // names.
        if (entry.is_regular_file() && entry.path().filename() != "manifest.json") {
            files.push_back(fs::relative(entry.path(), root).string());
        }
    }
    // Sorted, so a comparison does not depend on the order of the directory walk.
    std::sort(files.begin(), files.end());
    return files;
}

// SHA-256 of a file as coreutils' sha256sum gives it.
std::string Sha256Sum(const fs::path& path) {
    // Only the first 64 characters of the output are read: the hex digest, before the space and
    // the file name.
    const std::string command = "sha256sum '" + path.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    char digest[65] = {};
    // Returns fewer than 64 characters, or none, when the command prints less, so such a result
    // never equals a manifest digest.
    const size_t read = std::fread(digest, 1, 64, pipe);
    ::pclose(pipe);
    return std::string(digest, read);
}

class BackupRun : public ::testing::Test {
protected:
    // Each test starts from a freshly built card with one repeat per event; tests that need longer
    // files remove it and build again.
    void SetUp() override { backuptest::BuildBackupCard(card); }

    CBackupOptions Options(bool pairs = false, EWaveFileType type = EWaveFileType::Riff) const {
        CBackupOptions options;
        options.card = card.string();
        options.folder = out.string();
        options.type = type;
        options.pairs = pairs;
        options.jobs = 2;
        return options;
    }

    // What the single export of `cells` of `song` writes.
    std::vector<uint8_t> SingleExport(uint16_t song, const ZQApp::CCellOrPair& cells, EWaveFileType type) {
        ZQApp::CCardSession session;
        EXPECT_TRUE(session.OpenCard(card.string()).Succeeded());
        EXPECT_TRUE(session.OpenSong(song).Succeeded());
        ZQApp::CExportOutput output;
        output.cells = cells;
        output.path = (single.path() / "one.wav").string();
        output.type = type;
        EXPECT_TRUE(session.Export(output, nullptr).result.Succeeded());
        return zqtest::ReadBytes(output.path);
    }

    // Parses the whole manifest, taking its length from the file's size.
    nlohmann::json Manifest() const {
        return nlohmann::json::parse(
            std::string(reinterpret_cast<const char*>(zqtest::ReadBytes(out / "manifest.json").data()),
                        fs::file_size(out / "manifest.json")));
    }

    zqtest::TempDir dir;
    zqtest::TempDir single;
    fs::path card = dir.path() / "card";
    fs::path out = dir.path() / "backup";
};

// `files` is in the sorted order FilesBelow gives, so the two can be compared directly.
struct LayoutCase {
    bool pairs;
    EWaveFileType type;
    std::vector<std::string> files;
};

// The song name "Night/Drive?" becomes the folder "0001 Night_Drive_", with '/' and '?' replaced.
// In the pairs layout cells 5/1 and 6/1 share the file 0506, which is why both layouts give four
// files.
TEST_F(BackupRun, EveryRecordedCellIsTheSingleExportOfItsCellsAndTheManifestDescribesIt) {
    const std::vector<LayoutCase> cases = {
        {false,
         EWaveFileType::Riff,
         {"0001 Night_Drive_/0001_01_01.wav", "0001 Night_Drive_/0001_03_02.wav", "0001 Night_Drive_/0001_05_01.wav",
          "0002 Four Track/0002_02_01.wav"}},
        {true,
         EWaveFileType::Aiff,
         {"0001 Night_Drive_/0001_01_01.aif", "0001 Night_Drive_/0001_03_02.aif", "0001 Night_Drive_/0001_0506_01.aif",
          "0002 Four Track/0002_02_01.aif"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.pairs ? "pairs" : "cells");
        // Each layout starts from an empty folder. Otherwise the first layout's files would stay
        // and be described, as the layout test further down shows.
        fs::remove_all(out);
        CRecorder recorder;
        const CBackupSummary summary = RunBackup(Options(c.pairs, c.type), recorder);
        ASSERT_TRUE(summary.Succeeded()) << summary.failure.message << " " << summary.failure.detail.Text();
        EXPECT_EQ(summary.written, 4u);
        EXPECT_EQ(summary.skipped + summary.failed + summary.notReached, 0u);
        EXPECT_EQ(FilesBelow(out), c.files);
        // The last progress reported equals the total, so the bar ends full.
        EXPECT_EQ(recorder.lastDone, recorder.total) << "the bar ends full";
        EXPECT_GT(recorder.total, 0u);

        const nlohmann::json manifest = Manifest();
        // The card is recorded as an absolute, normalized path, not as the string given in the
        // options.
        EXPECT_EQ(manifest["card"], fs::absolute(card).lexically_normal().string());
        ASSERT_EQ(manifest["songs"].size(), 3u);
        EXPECT_EQ(manifest["songs"][0]["name"], "Night/Drive?");
        EXPECT_EQ(manifest["songs"][0]["product"], "ZQ-A10");
        EXPECT_EQ(manifest["songs"][0]["rate"], 44100);
        EXPECT_EQ(manifest["songs"][0]["dataType"], "MT1");
        EXPECT_EQ(manifest["songs"][1]["folder"], "0002 Four Track");
        EXPECT_EQ(manifest["songs"][1]["rate"], 48000);
        EXPECT_TRUE(manifest["songs"][2]["cells"].empty()) << "a song without recordings has no files";
        size_t described = 0;
        for (const nlohmann::json& song : manifest["songs"]) {
            for (const nlohmann::json& cell : song["cells"]) {
                ++described;
                const fs::path file = out / cell["file"].get<std::string>();
                EXPECT_EQ(cell["status"], "ok");
                EXPECT_EQ(cell["sha256"], Sha256Sum(file));
                EXPECT_EQ(cell["size"], fs::file_size(file));
                const bool pair = cell["pair"];
                // The manifest counts tracks and vtracks from 1 and CCell counts from 0. An entry
                // with track 3 and vtrack 2 becomes CCell{2, 1}, the file 0001_03_02.
                const ZQApp::CCell first{cell["track"].get<int>() - 1, cell["vtrack"].get<int>() - 1};
                const ZQApp::CCellOrPair cells =
                    pair ? ZQApp::CCellOrPair::PairOf(first) : ZQApp::CCellOrPair::Single(first);
                const std::vector<uint8_t> bytes = zqtest::ReadBytes(file);
                EXPECT_EQ(bytes, SingleExport(song["number"], cells, c.type)) << file;
                // The 46-byte header is subtracted only for RIFF. For AIFF the value is the whole
                // file and is not checked.
                const uint64_t sampleBytes = bytes.size() - (c.type == EWaveFileType::Riff ? 46u : 0u);
                if (c.type == EWaveFileType::Riff) {
                    // Two bytes per 16-bit sample, times two channels for a pair: 1000 frames of a
                    // pair give 1000 × 2 × 2 = 4000 bytes.
                    EXPECT_EQ(cell["frames"].get<uint64_t>() * 2 * (pair ? 2 : 1), sampleBytes);
                }
            }
        }
        EXPECT_EQ(described, c.files.size());
    }
}

// inode and modification time of every file below the folder, the manifest included.
std::map<std::string, std::pair<ino_t, int64_t>> Identities(const fs::path& root) {
    // Rewriting a file changes at least its modification time, so equal identities show that
    // nothing was written.
    std::map<std::string, std::pair<ino_t, int64_t>> identities;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat info;
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0) {
            // The modification time is kept as nanoseconds: 2 s and 5 ns give 2000000005.
            identities[entry.path().string()] = {info.st_ino,
                                                 info.st_mtim.tv_sec * 1000000000ll + info.st_mtim.tv_nsec};
        }
    }
    return identities;
}

// The first run writes four files. The second must find all of them whole and skip them, leaving
// even the manifest untouched.
TEST_F(BackupRun, ASecondRunKeepsEveryWholeFileAndRewritesWhatChanged) {
    CRecorder first;
    ASSERT_TRUE(RunBackup(Options(), first).Succeeded());
    const auto before = Identities(out);
    const zqtest::TreeSnapshot snapshot = zqtest::SnapshotTree(out);

    CRecorder second;
    const CBackupSummary again = RunBackup(Options(), second);
    EXPECT_TRUE(again.Succeeded());
    EXPECT_EQ(again.written, 0u);
    EXPECT_EQ(again.skipped, 4u);
    EXPECT_EQ(Identities(out), before) << "no file, the manifest neither, was written again";
    EXPECT_EQ(second.lastDone, second.total);

    // A damaged file, one gone, and one whose cell was recorded again (its events changed).
    const fs::path damaged = out / "0001 Night_Drive_" / "0001_03_02.wav";
    // Two changed bytes at offset 1000 are enough for the file to count as not whole, so it is
    // written again.
    zqtest::PatchBytes(damaged, 1000, {0x55, 0xAA});
    fs::remove(out / "0002 Four Track" / "0002_02_01.wav");
    // The leading '.' marks it as a temporary file. The next run removes it and does not count it
    // as a backup file.
    zqtest::WriteBytes(out / "0001 Night_Drive_" / ".0001_01_01.wav.Ab3xYz", {1, 2, 3});  // left by a crash
    CRecorder third;
    const CBackupSummary repaired = RunBackup(Options(), third);
    EXPECT_TRUE(repaired.Succeeded());
    // The damaged file and the removed one are written; the other two are skipped.
    EXPECT_EQ(repaired.written, 2u);
    EXPECT_EQ(repaired.skipped, 2u);
    // An equal count shows that the leftover is gone and nothing else was added. The contents then
    // match the first backup byte for byte, apart from the manifest.
    EXPECT_EQ(zqtest::SnapshotTree(out).size(), snapshot.size()) << "the crash's leftover is removed";
    for (const auto& [path, content] : snapshot) {
        if (fs::path(path).filename() != "manifest.json") {
            EXPECT_EQ(zqtest::SnapshotTree(out).at(path), content) << path;
        }
    }
}

// Rebuilding with two repeats doubles the events of every cell, so no existing file matches its
// cells any more.
TEST_F(BackupRun, ACellRecordedAgainIsWrittenAgain) {
    CRecorder first;
    ASSERT_TRUE(RunBackup(Options(), first).Succeeded());
    // The card now holds other events in cell 1/1 of song 1: built again with two repeats.
    fs::remove_all(card);
    backuptest::BuildBackupCard(card, 2);
    CRecorder second;
    const CBackupSummary again = RunBackup(Options(), second);
    EXPECT_TRUE(again.Succeeded());
    // Every file is written again, and the rewritten file equals a fresh single export of the new
    // card.
    EXPECT_EQ(again.written, 4u) << "every cell changed";
    EXPECT_EQ(zqtest::ReadBytes(out / "0002 Four Track" / "0002_02_01.wav"),
              SingleExport(2, ZQApp::CCellOrPair::Single({1, 0}), EWaveFileType::Riff));
}

// A RIFF cells run followed by an AIFF pairs run leaves 4 + 4 = 8 files. The manifest must name
// each file still present, whichever run wrote it.
TEST_F(BackupRun, FilesOfAnotherLayoutOrTypeStayInTheManifestWhileTheyAreThere) {
    CRecorder cells;
    ASSERT_TRUE(RunBackup(Options(), cells).Succeeded());
    CRecorder pairs;
    ASSERT_TRUE(RunBackup(Options(true, EWaveFileType::Aiff), pairs).Succeeded());
    // The first run's mono WAV files are still in the folder: the manifest names them all.
    std::vector<std::string> described;
    nlohmann::json manifest = Manifest();
    for (const nlohmann::json& song : manifest["songs"]) {
        for (const nlohmann::json& cell : song["cells"]) {
            described.push_back(cell["file"]);
            EXPECT_EQ(cell["sha256"], Sha256Sum(out / cell["file"].get<std::string>()));
        }
    }
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, FilesBelow(out));
    // Eight entries: the files of both layouts.
    EXPECT_EQ(described.size(), 8u);

    // One the user removed is no longer described; a third run keeps the rest as they are.
    fs::remove(out / "0001 Night_Drive_" / "0001_05_01.wav");
    CRecorder again;
    const CBackupSummary third = RunBackup(Options(true, EWaveFileType::Aiff), again);
    // The AIFF files from the second run are all whole, so nothing is written. The manifest still
    // drops the entry of the removed WAV file.
    EXPECT_EQ(third.written, 0u);
    described.clear();
    manifest = Manifest();
    for (const nlohmann::json& song : manifest["songs"]) {
        for (const nlohmann::json& cell : song["cells"]) {
            described.push_back(cell["file"]);
        }
    }
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, FilesBelow(out));
    // One fewer than before: the removed file's entry is gone.
    EXPECT_EQ(described.size(), 7u);
}

// One way of damaging song 1, with what the summary and the manifest must then show.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path& card)> damage;
    ZQLib::ZQ::EResultCode code;
    size_t written;
    size_t failedSongs;
    size_t failedFiles;
    // Looked for as a substring of each failed file's error detail. An empty string matches any
    // detail.
    const char* detail;  // in what each failed file's entry says
};

// Song 2 is always written, whatever happens to song 1. A whole song fails when its event table or
// song information cannot be read. A broken take data file fails song 1's files one by one
// instead: two when only the cut take data is unreadable, all three when the file is missing or a
// folder.
TEST_F(BackupRun, ADamagedSongIsRecordedAsFailedWhileTheRestIsWritten) {
    const std::vector<DamageCase> cases = {
        {"event table cut short",
         [](const fs::path& root) { fs::resize_file(backuptest::SongFolder(root, 1) / "TAKE_EVT.ZQ0", 100); },
         ZQLib::ZQ::SongReadError, 1, 1, 0, ""},
        {"take data cut short",
         [](const fs::path& root) { fs::resize_file(backuptest::SongFolder(root, 1) / "TAKE_DAT.ZQ0", 16384); },
         ZQLib::ZQ::TrackReadError, 2, 0, 2, "cell"},
        // Each of the song's files fails alike; the card is not given up for it.
        {"take data missing",
         [](const fs::path& root) { fs::remove(backuptest::SongFolder(root, 1) / "TAKE_DAT.ZQ0"); },
         ZQLib::ZQ::CardReadError, 1, 0, 3, "TAKE_DAT.ZQ0: No such file or directory"},
        {"take data a folder",
         [](const fs::path& root) {
             fs::remove(backuptest::SongFolder(root, 1) / "TAKE_DAT.ZQ0");
             fs::create_directory(backuptest::SongFolder(root, 1) / "TAKE_DAT.ZQ0");
         },
         ZQLib::ZQ::CardReadError, 1, 0, 3, "TAKE_DAT.ZQ0: Is a directory"},
        {"song information empty",
         [](const fs::path& root) { fs::resize_file(backuptest::SongFolder(root, 1) / "SONGINF2.ZQ0", 0); },
         ZQLib::ZQ::SongReadError, 1, 1, 0, ""},
        {"song information missing",
         [](const fs::path& root) { fs::remove(backuptest::SongFolder(root, 1) / "SONGINF2.ZQ0"); },
         ZQLib::ZQ::SongReadError, 1, 1, 0, ""},
    };
    // Each case rebuilds both the card and the backup folder, so one case's damage or output
    // cannot reach the next.
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(card);
        fs::remove_all(out);
        backuptest::BuildBackupCard(card);
        c.damage(card);
        CRecorder recorder;
        const CBackupSummary summary = RunBackup(Options(), recorder);
        EXPECT_EQ(summary.failure.code, c.code);
        EXPECT_FALSE(summary.failure.detail.Empty()) << "the song or the cell is named";
        EXPECT_EQ(summary.written, c.written);
        EXPECT_EQ(summary.failedSongs, c.failedSongs);
        // The summary's failed count adds whole songs that failed to file entries that failed.
        EXPECT_EQ(summary.failed, c.failedSongs + c.failedFiles);
        EXPECT_FALSE(summary.stoppedByCard);
        EXPECT_EQ(summary.notReached, 0u);
        // Song 2 is written in every case.
        EXPECT_TRUE(fs::exists(out / "0002 Four Track" / "0002_02_01.wav")) << "the other song is written";

        const nlohmann::json manifest = Manifest();
        const nlohmann::json& song = manifest["songs"][0];
        size_t failedEntries = 0;
        // A song's status and error are checked only in the cases where the whole song fails.
        if (c.failedSongs > 0) {
            EXPECT_EQ(song["status"], "failed");
            EXPECT_EQ(song["error"]["message"], ZQLib::ZQ::GetResultMessage(c.code));
        }
        for (const nlohmann::json& cell : song["cells"]) {
            const fs::path file = out / cell["file"].get<std::string>();
            if (cell["status"] == "failed") {
                ++failedEntries;
                EXPECT_EQ(cell["error"]["message"], ZQLib::ZQ::GetResultMessage(c.code));
                EXPECT_THAT(cell["error"]["detail"].get<std::string>(), HasSubstr(c.detail));
                // No partial file may stay at the path of a failed cell.
                EXPECT_FALSE(fs::exists(file)) << "nothing is left of a file that failed";
            } else {
                EXPECT_EQ(cell["sha256"], Sha256Sum(file));
            }
        }
        EXPECT_EQ(failedEntries, c.failedFiles);
        // A name starting with '.' marks a temporary file. None may remain, whether its file was
        // written or failed.
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << "no temporary file is left: " << entry.path();
        }
    }
}

// With 200 repeats the files are long enough that stopping after the first ended file leaves some
// files not reached.
TEST_F(BackupRun, ACancelLeavesOnlyWholeFilesAndTheNextRunCompletesTheBackup) {
    fs::remove_all(card);
    backuptest::BuildBackupCard(card, 200);
    CRecorder stopping;
    stopping.stopOnceAFileEnded = true;
    const CBackupSummary stopped = RunBackup(Options(), stopping);
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_FALSE(stopped.Succeeded());
    // At least one file must be left unreached, or the cancel showed nothing.
    EXPECT_GT(stopped.notReached, 0u);
    const std::vector<std::string> left = FilesBelow(out);
    // Only whole files are left in the folder: exactly as many as the summary counts as written.
    EXPECT_EQ(left.size(), stopped.written) << "nothing but the files written";
    for (const std::string& file : left) {
        EXPECT_NE(fs::path(file).filename().string()[0], '.') << file;
    }

    CRecorder resuming;
    const CBackupSummary resumed = RunBackup(Options(), resuming);
    EXPECT_TRUE(resumed.Succeeded());
    // The next run skips exactly the files the cancelled run finished and writes the rest, so
    // together they cover all four.
    EXPECT_EQ(resumed.skipped, stopped.written);
    EXPECT_EQ(resumed.written + resumed.skipped, 4u);
    const nlohmann::json manifest = Manifest();
    for (const nlohmann::json& song : manifest["songs"]) {
        for (const nlohmann::json& cell : song["cells"]) {
            EXPECT_EQ(cell["sha256"], Sha256Sum(out / cell["file"].get<std::string>()));
        }
    }
    // Progress reports carry the cell being written, so shownFiles is not empty.
    EXPECT_FALSE(resuming.shownFiles.empty()) << "the progress names the file being written";
}

// An exclusive flock held on the backup folder stands for a backup that is already running there.
TEST_F(BackupRun, ASecondBackupIntoTheSameFolderIsRefusedWhileOneRuns) {
    fs::create_directories(out);
    const int fd = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // Without LOCK_NB this waits only if another process holds the lock, and no one else does
    // here.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    CRecorder recorder;
    const CBackupSummary summary = RunBackup(Options(), recorder);
    ::close(fd);
    // The run is refused before anything is written: no file and no manifest.
    EXPECT_FALSE(summary.Succeeded());
    EXPECT_THAT(summary.failure.detail.Text(), HasSubstr("another backup into this folder is running"));
    EXPECT_TRUE(FilesBelow(out).empty());
    EXPECT_FALSE(fs::exists(out / "manifest.json"));
}

// A card path that does not exist is refused as NotSeriesCard, before any song is read and before
// the backup folder is made.
TEST_F(BackupRun, ACardThatCannotBeOpenedWritesNothing) {
    CBackupOptions options = Options();
    options.card = (dir.path() / "no-card").string();
    CRecorder recorder;
    const CBackupSummary summary = RunBackup(options, recorder);
    EXPECT_EQ(summary.failure.code, ZQLib::ZQ::NotSeriesCard);
    EXPECT_TRUE(summary.songs.empty());
    EXPECT_FALSE(fs::exists(out)) << "not even the folder is made";
}

// Every file and folder below `root`, relative to it.
std::vector<std::string> EntriesBelow(const fs::path& root) {
    // Folders are listed too, so a folder made on the card by mistake shows up.
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        entries.push_back(fs::relative(entry.path(), root).string());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Runs a backup of the card into `folder`: refused, with nothing made or changed on the
// card, when `refused`; else whole.
void ExpectBackupInto(const fs::path& card, const std::string& folder, bool refused) {
    // The card's entries and contents are taken before the run, so a refusal can be checked to
    // have changed nothing on it.
    SCOPED_TRACE(folder);
    const std::vector<std::string> before = EntriesBelow(card);
    const zqtest::TreeSnapshot files = zqtest::SnapshotTree(card);
    CBackupOptions options;
    options.card = card.string();
    options.folder = folder;
    options.jobs = 2;
    CRecorder recorder;
    const CBackupSummary summary = RunBackup(options, recorder);
    // An allowed folder must give the whole backup: all four files.
    if (!refused) {
        EXPECT_TRUE(summary.Succeeded()) << summary.failure.detail.Text();
        EXPECT_EQ(summary.written, 4u);
        return;
    }
    // The refusal names the folder exactly as it was given, not a resolved form of it.
    EXPECT_EQ(summary.failure.code, ZQLib::ZQ::WaveWriteError);
    EXPECT_EQ(summary.failure.detail.subject, folder);
    EXPECT_THAT(summary.failure.detail.reason, HasSubstr("is the recorder's own folder on the card"));
    EXPECT_TRUE(summary.songs.empty());
    // No progress call at all: the refusal comes before any work starts.
    EXPECT_EQ(recorder.calls, 0u);
    EXPECT_EQ(EntriesBelow(card), before);
    EXPECT_EQ(zqtest::SnapshotTree(card), files);
}

// A backup folder in the recorder's own folder would put folders, temporary files and a
// manifest among the recorder's files: refused by where the folder really is, whatever
// the path says. Elsewhere on the card is allowed.
TEST_F(BackupRun, AFolderInTheRecordersOwnFolderOnTheCardIsRefused) {
    // The cases reach the recorder's folder by several routes: directly, below it, through "." and
    // "..", through symbolic links, and a folder that does not exist yet. The last two cases are
    // allowed paths, one of them with a name that starts the same way.
    const fs::path data = card / "Kyntel" / "Zq0";
    // Links outside the card that point at the data folder and at a song folder, so a path can
    // reach them without naming the card.
    fs::create_directory_symlink(data, dir.path() / "data-link");
    fs::create_directory_symlink(backuptest::SongFolder(card, 1), dir.path() / "song-link");
    const struct {
        std::string folder;
        bool refused;
    } cases[] = {
        {(card / "Kyntel").string(), true},
        {data.string(), true},
        {backuptest::SongFolder(card, 1).string(), true},
        {(data / "new" / "deeper").string(), true},             // made only after the check
        {(card / "Kyntel" / "." / "Zq0" / "").string(), true},  // written another way
        {(card / "Kyntel" / "Zq0" / ".." / "Zq0" / "b").string(), true},
        {(dir.path() / "data-link" / "b").string(), true},         // through a link
        {(dir.path() / "song-link" / ".." / "b").string(), true},  // ".." after a link
        {(card / "Kyntel Backup").string(), false},                // a name that begins alike
        {(card / "backup").string(), false},                       // elsewhere on the card
    };
    for (const auto& c : cases) {
        ExpectBackupInto(card, c.folder, c.refused);
    }
    // The refused deeper path was never created, so the check happens before any folder is made.
    EXPECT_FALSE(fs::exists(data / "new"));
}

// The recorder's folder reached through another mount of it: the same folder.
TEST_F(BackupRun, TheRecordersFolderMountedElsewhereIsRefusedToo) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    const fs::path alias = dir.path() / "alias";
    fs::create_directories(alias);
    const int status = zqtest::RunInMountNamespace([&] {
        const std::string data = (card / "Kyntel" / "Zq0").string();
        // A bind mount makes the data folder also appear at `alias`. Status 2, set apart from 1
        // for failed checks, reports that the mount itself failed.
        if (::mount(data.c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return 2;
        }
        ExpectBackupInto(card, (alias / "b").string(), true);
        // Failed expectations inside the callback come back as status 1, so the EXPECT_EQ outside
        // catches them.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
}

// Inside RunInMountNamespace: makes the backup folder `out` read-only but for its song
// folder `song`, which stays writable.
bool ReadOnlyButOneSongFolder(const fs::path& out, const fs::path& song, const fs::path& keep) {
    // The order matters. The song folder is first bound onto `keep`, then `out` is made read-only,
    // then `keep` is bound back over the song folder, so the song folder stays writable under a
    // read-only `out`. The && stops at the first step that fails.
    fs::create_directories(keep);
    return ::mount(song.c_str(), keep.c_str(), nullptr, MS_BIND, nullptr) == 0 && zqtest::BindReadOnly(out.string()) &&
           ::mount(keep.c_str(), song.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// The manifest's failure is kept apart from the first failure, so that a program can say
// both: the files failed, and the manifest does not describe the folder.
TEST_F(BackupRun, AManifestThatCannotBeWrittenIsKeptApartFromAFailedFile) {
    // Inside the namespace, cell 3/2's file can be attempted in its writable song folder, but the
    // manifest in the read-only `out` cannot be written. This gives a file failure and a manifest
    // failure in the same run.
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    CRecorder first;
    ASSERT_TRUE(RunBackup(Options(), first).Succeeded());
    const fs::path song = out / "0001 Night_Drive_";
    fs::remove(song / "0001_03_02.wav");
    // Cut to 16384 bytes, the take data no longer holds cell 3/2's take. The other three files
    // still exist and are whole, so they are skipped rather than read.
    fs::resize_file(backuptest::SongFolder(card, 1) / "TAKE_DAT.ZQ0", 16384);  // 3/2 cannot be read
    const std::vector<uint8_t> manifestBefore = zqtest::ReadBytes(out / "manifest.json");
    const int status = zqtest::RunInMountNamespace([&]() -> int {
        if (!ReadOnlyButOneSongFolder(out, song, dir.path() / "keep")) {
            return 2;
        }
        CRecorder recorder;
        const CBackupSummary summary = RunBackup(Options(), recorder);
        EXPECT_EQ(summary.failure.code, ZQLib::ZQ::TrackReadError);
        EXPECT_EQ(summary.failure.detail.subject, "cell 3/2");
        EXPECT_EQ(summary.manifestFailure.code, ZQLib::ZQ::WaveWriteError);
        // The manifest failure's detail is the manifest path followed by the system's error text.
        EXPECT_EQ(summary.manifestFailure.detail.Text(), (out / "manifest.json").string() + ": Read-only file system");
        EXPECT_EQ(summary.failed, 1u);
        EXPECT_EQ(summary.skipped, 3u);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    // After the namespace is gone, the manifest from the first run is unchanged byte for byte.
    EXPECT_EQ(zqtest::ReadBytes(out / "manifest.json"), manifestBefore);

    // Written, the manifest leaves no failure of its own.
    CRecorder again;
    const CBackupSummary summary = RunBackup(Options(), again);
    EXPECT_EQ(summary.failure.code, ZQLib::ZQ::TrackReadError);
    // This time the manifest is written, so only the file failure remains.
    EXPECT_TRUE(summary.manifestFailure.Succeeded());
}

// Fills the file system of `folder` until at most `leave` bytes are free for this user.
void FillDisk(const fs::path& folder, uint64_t leave) {
    // The filler file sits in the folder itself, so it uses space on the same file system as the
    // backup.
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> chunk(1 << 16, 'x');
    for (;;) {
        struct statvfs info;
        // Stops once no more than `leave` bytes are free to this user, or when the file system
        // cannot be queried.
        if (::fstatvfs(fd, &info) != 0 || uint64_t{info.f_bavail} * info.f_frsize <= leave) {
            break;
        }
        // Each write takes at most the bytes above `leave`. With 1.05 MiB free and leave 1 MiB,
        // about 52 KiB is written rather than the 64 KiB chunk.
        const uint64_t room = uint64_t{info.f_bavail} * info.f_frsize - leave;
        // A failed or zero-length write, as on a full disk, ends the loop.
        if (::write(fd, chunk.data(), std::min<uint64_t>(chunk.size(), room)) <= 0) {
            break;
        }
    }
    ::close(fd);
}

// The saved backup is copied onto a 16 MiB tmpfs that is then filled, leaving 1 MiB free or none.
// Two removed files must then be written again.
TEST_F(BackupRun, AFullDiskFailsCleanlyWithTheManifestIntact) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    fs::remove_all(card);
    // Twenty repeats give four files of about 2 MB each.
    backuptest::BuildBackupCard(card, 20);  // four files of about 2 MB
    // A first backup on a roomy disk; then the same folder on a small disk, nearly or
    // wholly full, with two files to write again.
    CRecorder first;
    ASSERT_TRUE(RunBackup(Options(), first).Succeeded());
    const fs::path saved = dir.path() / "saved";
    // The first backup is moved aside so that each pass can copy it onto a fresh tmpfs mounted at
    // `out`.
    fs::rename(out, saved);
    fs::remove(saved / "0002 Four Track" / "0002_02_01.wav");
    fs::remove(saved / "0001 Night_Drive_" / "0001_05_01.wav");
    const std::vector<uint8_t> manifestBefore = zqtest::ReadBytes(saved / "manifest.json");

    // First 1 MiB left free, enough for a manifest but not for the files, then none at all.
    for (const uint64_t leave : {uint64_t{1} << 20, uint64_t{0}}) {
        SCOPED_TRACE(leave);
        const int status = zqtest::RunInMountNamespace([&]() -> int {
            fs::create_directories(out);
            // A 16 MiB tmpfs (16 << 20 bytes) at `out`, seen only inside this namespace.
            if (!zqtest::MountTmpfs(out.string(), 16u << 20)) {
                return 2;
            }
            fs::copy(saved, out, fs::copy_options::recursive);
            FillDisk(out, leave);
            CRecorder recorder;
            const CBackupSummary summary = RunBackup(Options(), recorder);
            // Both missing files must fail for lack of space and the two existing ones must be
            // skipped. The numbers are printed, since the child can only return a code.
            if (summary.failure.code != ZQLib::ZQ::NoFreeSpace || summary.written != 0 || summary.skipped != 2) {
                std::fprintf(stderr, "code %d written %zu skipped %zu failed %zu\n", int(summary.failure.code),
                             summary.written, summary.skipped, summary.failed);
                return 3;
            }
            const std::vector<uint8_t> text = zqtest::ReadBytes(out / "manifest.json");
            // With no space left, the manifest cannot be replaced, so the former one must still be
            // there unchanged.
            if (leave == 0 && text != manifestBefore) {
                return 4;  // the manifest could not be written: the former one stays as it was
            }
            // Whatever the manifest says holds for the files there.
            std::string problem;
            CManifest manifest;
            if (!ParseManifest(std::string(text.begin(), text.end()), manifest, problem)) {
                return 5;
            }
            size_t failed = 0;
            for (const CManifestSong& song : manifest.songs) {
                for (const CManifestCell& cell : song.cells) {
                    failed += cell.ok ? 0 : 1;
                    // Any entry marked ok whose file exists must match that file's digest, whether
                    // or not this run could write the manifest.
                    if (cell.ok && fs::exists(out / cell.file) && Sha256Sum(out / cell.file) != cell.digest.sha256) {
                        return 6;
                    }
                }
            }
            // When the manifest could be written, it records the two files that failed.
            if (leave != 0 && failed != 2) {
                return 7;
            }
            // No temporary file may be left behind, even when space ran out in the middle of a
            // write.
            for (const auto& entry : fs::recursive_directory_iterator(out)) {
                if (entry.path().filename().string()[0] == '.') {
                    return 8;  // a temporary file left behind
                }
            }
            return 0;
        });
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
