#include "backup/BackupRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "app/CardSession.h"
#include "app/ExportPlan.h"
#include "cardfs/CardFiles.h"
#include "convert/ProgressUI.h"

namespace ZQBackup {

using ZQApp::CResult;
using namespace ZQLib::ZQ;

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr auto kManifestInterval = std::chrono::seconds(1);
// Blocks a worker counts before it adds them to the shared count.
constexpr uint32_t kProgressBatch = 2048;
// The random part of a temporary file's name beside its final name (".name.Ab3xYz").
constexpr size_t kTemporarySuffix = 6;

// The backup folder, locked for this run alone.
class CFolderLock {
public:
    ~CFolderLock() {
        if (fd_ >= 0) {
            ::close(fd_);  // drops the lock
        }
    }
    // Makes the folder when missing, then locks it. False with the reason.
    bool Acquire(const std::string& folder, ZQLib::CResultDetail& failure) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            failure = ZQLib::CResultDetail::Of(folder, error.message());
            return false;
        }
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            failure = ZQLib::CResultDetail::FromErrno(folder, errno);
            return false;
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        const int lockError = errno;
        if (lockError == ENOLCK || lockError == EOPNOTSUPP) {
            return true;  // a file system without locks serves one backup all the same
        }
        failure = lockError == EWOULDBLOCK
                      ? ZQLib::CResultDetail::Of(folder, "another backup into this folder is running")
                      : ZQLib::CResultDetail::FromErrno(folder, lockError);
        return false;
    }

private:
    int fd_ = -1;
};

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes what a backup that was killed left beside the final names it was writing:
// ".NAME.XXXXXX" for each of `names` in `folder`. Only this backup writes there (the
// folder is locked), so no such file is in use.
void RemoveTemporaries(const std::string& folder, const std::set<std::string>& names) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name.size() < kTemporarySuffix + 3 || name[0] != '.' || name[name.size() - kTemporarySuffix - 1] != '.') {
            continue;
        }
        const std::string finalName = name.substr(1, name.size() - kTemporarySuffix - 2);
        // A long final name is cut to fit the temporary one.
        const bool ours = std::any_of(names.begin(), names.end(), [&](const std::string& candidate) {
            return candidate == finalName ||
                   (finalName.size() >= NAME_MAX - kTemporarySuffix - 2 && candidate.starts_with(finalName));
        });
        if (ours) {
            stale.push_back(folder + "/" + name);
        }
    }
    ::closedir(listing);
    for (const std::string& path : stale) {
        ::unlink(path.c_str());
    }
}

// Makes the song's folder in the backup folder; a file in its way is a failure.
bool MakeSongFolder(const std::string& path, ZQLib::CResultDetail& failure) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return true;
    }
    const int error = errno;
    struct stat info;
    if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return true;
    }
    failure = ZQLib::CResultDetail::FromErrno(path, error == EEXIST ? ENOTDIR : error);
    return false;
}

// The entries of the former manifest for `song` whose files this run does not write and
// that are still in the backup folder with the size they were written with.
std::vector<CManifestCell> KeptFiles(const CManifest& former, const CBackupSong& song, const std::string& folder) {
    std::vector<CManifestCell> kept;
    const auto earlier = std::find_if(former.songs.begin(), former.songs.end(), [&](const CManifestSong& entry) {
        return entry.number == song.info.number && entry.folder == song.info.folder;
    });
    if (earlier == former.songs.end()) {
        return kept;
    }
    for (const CManifestCell& entry : earlier->cells) {
        const bool planned = std::any_of(song.cells.begin(), song.cells.end(),
                                         [&](const CBackupCell& cell) { return cell.file == entry.file; });
        struct stat info;
        if (!planned && entry.ok && ::lstat((folder + "/" + entry.file).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            static_cast<uint64_t>(info.st_size) == entry.digest.size) {
            kept.push_back(entry);
        }
    }
    return kept;
}

// One file's outcome, from a worker to the thread that runs the backup.
struct CFileEnd {
    size_t item = 0;
    ECellState state = ECellState::Pending;
    uint32_t frames = 0;
    CFileDigest digest;
    CResult failure;
    uint64_t countedBlocks = 0;  // what its progress already added to the shared count
};

// A file to write: the song and the cell, by index into the plan.
struct CItem {
    size_t song = 0;
    size_t cell = 0;
};

// What the workers share with the thread that runs the backup.
struct CShared {
    const CBackupOptions& options;
    const std::vector<CBackupSong>& songs;
    const std::vector<CItem>& items;

    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> doneBlocks{0};
    std::vector<std::atomic<ptrdiff_t>> active;  // per worker: the item being written, or -1

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<CFileEnd> ended;
    size_t workersRunning = 0;

    CShared(const CBackupOptions& options, const std::vector<CBackupSong>& songs, const std::vector<CItem>& items,
            size_t workers)
        : options(options), songs(songs), items(items), active(workers) {
        for (auto& slot : active) {
            slot = -1;
        }
    }
};

// The progress of one worker's export: adds the blocks done to the shared count, in
// batches, and stops the export once the backup is stopped.
class CWorkerProgress : public IProgressUI {
public:
    explicit CWorkerProgress(CShared& shared) : shared_(shared) {}

    void SetRange(const ZQLib::ZQ::CBlockRange& range) override { last_ = range.first; }
    bool SetPosition(uint32_t position) override {
        if (shared_.stop.load(std::memory_order_relaxed)) {
            return false;
        }
        pending_ += position - last_;
        last_ = position;
        if (pending_ >= kProgressBatch) {
            Flush();
        }
        return true;
    }
    void SetTitle(const std::string&) override {}

    // Adds what is still pending; returns all this progress added.
    uint64_t Flush() {
        shared_.doneBlocks.fetch_add(pending_, std::memory_order_relaxed);
        counted_ += pending_;
        pending_ = 0;
        return counted_;
    }

private:
    CShared& shared_;
    uint32_t last_ = 0;
    uint32_t pending_ = 0;
    uint64_t counted_ = 0;
};

// A worker: its own card session, files taken one at a time until none is left or the
// backup is stopped.
class CWorker {
public:
    CWorker(CShared& shared, size_t index) : shared_(shared), index_(index) {
        session_.Volume().keepCancelledExport = false;
    }

    void Run() {
        for (;;) {
            if (shared_.stop.load()) {
                break;
            }
            const size_t item = shared_.next.fetch_add(1);
            if (item >= shared_.items.size()) {
                break;
            }
            shared_.active[index_] = static_cast<ptrdiff_t>(item);
            CFileEnd end = Write(item);
            shared_.active[index_] = -1;
            const std::lock_guard lock(shared_.mutex);
            shared_.ended.push_back(std::move(end));
            shared_.changed.notify_one();
        }
        const std::lock_guard lock(shared_.mutex);
        --shared_.workersRunning;
        shared_.changed.notify_one();
    }

private:
    CFileEnd Write(size_t item) {
        const CBackupSong& song = shared_.songs[shared_.items[item].song];
        const CBackupCell& cell = song.cells[shared_.items[item].cell];
        const std::string path = shared_.options.folder + "/" + cell.file;
        CFileEnd end;
        end.item = item;
        if (IsWhole(cell, path, end.digest)) {
            end.state = ECellState::Skipped;
            end.frames = cell.previous->frames;
            return end;
        }
        if (const CResult opened = Open(song.info.number); !opened.Succeeded()) {
            end.state = ECellState::Failed;
            end.failure = opened;
            return end;
        }
        ZQApp::CExportOutput output;
        output.cells = cell.cells;
        output.path = path;
        output.type = shared_.options.type;
        CWorkerProgress progress(shared_);
        const ZQApp::CConversionOutcome outcome = session_.Export(output, &progress);
        end.countedBlocks = progress.Flush();
        if (!outcome.result.Succeeded()) {
            end.state = ECellState::Failed;
            end.failure = outcome.result;
            return end;
        }
        if (outcome.cancelled) {
            end.state = ECellState::Cancelled;
            return end;
        }
        ZQLib::CResultDetail failure;
        if (!DigestFile(path, end.digest, failure)) {
            end.state = ECellState::Failed;
            end.failure = CResult::Failure(WaveReadError, std::move(failure));
            return end;
        }
        end.state = ECellState::Written;
        end.frames = outcome.frames;
        return end;
    }

    // Whether the file at `path` is the one the manifest describes, made from the cells
    // as they are now.
    static bool IsWhole(const CBackupCell& cell, const std::string& path, CFileDigest& digest) {
        if (!cell.previous || !cell.previous->ok || cell.previous->source != cell.source ||
            cell.previous->digest.sha256.empty()) {
            return false;
        }
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            static_cast<uint64_t>(info.st_size) != cell.previous->digest.size) {
            return false;
        }
        ZQLib::CResultDetail ignored;
        return DigestFile(path, digest, ignored) && digest == cell.previous->digest;
    }

    // Opens the card, once, and the song when it is not the one loaded.
    CResult Open(uint16_t number) {
        if (!cardOpen_) {
            const CResult opened = session_.OpenCard(shared_.options.card);
            if (!opened.Succeeded()) {
                return opened;
            }
            cardOpen_ = true;
        }
        if (session_.Song() == nullptr || session_.Song()->info.number != number) {
            return session_.OpenSong(number);
        }
        return CResult::Success();
    }

    CShared& shared_;
    size_t index_;
    ZQApp::CCardSession session_;
    bool cardOpen_ = false;
};

// Joins the workers however the run is left.
class CWorkerThreads {
public:
    ~CWorkerThreads() {
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    void Start(std::unique_ptr<CWorker> worker) {
        CWorker* running = worker.get();
        workers_.push_back(std::move(worker));
        threads_.emplace_back([running] { running->Run(); });
    }

private:
    std::vector<std::unique_ptr<CWorker>> workers_;
    std::vector<std::thread> threads_;
};

// The manifest of the plan as it stands, with the songs of the former manifest that the
// card no longer lists (their files are still in the folder).
CManifest ManifestOf(const CManifest& former, const std::string& card, const std::vector<CBackupSong>& songs) {
    CManifest manifest;
    manifest.card = card;
    manifest.created = former.created.empty() ? UtcNow() : former.created;
    std::map<std::pair<uint16_t, std::string>, const CManifestSong*> formerSongs;
    for (const CManifestSong& song : former.songs) {
        formerSongs[{song.number, song.folder}] = &song;
    }
    for (const CBackupSong& song : songs) {
        CManifestSong entry = song.info;
        const auto earlier = formerSongs.find({song.info.number, song.info.folder});
        if (!song.failure.Succeeded()) {
            entry.ok = false;
            entry.error = {song.failure.message, song.failure.detail.Text()};
            // The files of an earlier run stay, and so do their entries.
            if (earlier != formerSongs.end()) {
                entry.cells = earlier->second->cells;
            }
        }
        for (const CBackupCell& cell : song.cells) {
            if (std::optional<CManifestCell> cellEntry = cell.ManifestEntry()) {
                entry.cells.push_back(std::move(*cellEntry));
            }
        }
        entry.cells.insert(entry.cells.end(), song.kept.begin(), song.kept.end());
        if (earlier != formerSongs.end()) {
            formerSongs.erase(earlier);
        }
        manifest.songs.push_back(std::move(entry));
    }
    for (const auto& [key, song] : formerSongs) {
        manifest.songs.push_back(*song);
    }
    std::stable_sort(manifest.songs.begin(), manifest.songs.end(),
                     [](const CManifestSong& a, const CManifestSong& b) { return a.number < b.number; });
    return manifest;
}

// The manifest as written: unchanged content is not written again.
class CManifestWriter {
public:
    CManifestWriter(std::string path, CManifest former) : path_(std::move(path)), written_(std::move(former)) {}

    bool Write(CManifest manifest, ZQLib::CResultDetail& failure) {
        manifest.updated = written_.updated;
        if (manifest == written_) {
            return true;
        }
        manifest.updated = UtcNow();
        if (!WriteManifest(path_, manifest, failure)) {
            return false;
        }
        written_ = std::move(manifest);
        return true;
    }

private:
    std::string path_;
    CManifest written_;
};

CResult ManifestFailure(const ZQLib::CResultDetail& failure) {
    // A full disk is said as such; any other failure is one of writing a file.
    const bool full = failure.reason == std::strerror(ENOSPC) || failure.reason == std::strerror(EDQUOT);
    return CResult::Failure(full ? NoFreeSpace : WaveWriteError, failure);
}

// Counts what became of every song and file, and finds the first failure in the card's
// order.
void CountOutcomes(CBackupSummary& summary) {
    for (const CBackupSong& song : summary.songs) {
        if (!song.failure.Succeeded()) {
            ++summary.failed;
            ++summary.failedSongs;
            if (summary.failure.Succeeded()) {
                summary.failure = song.failure;
            }
        }
        for (const CBackupCell& cell : song.cells) {
            switch (cell.state) {
            case ECellState::Written:
                ++summary.written;
                break;
            case ECellState::Skipped:
                ++summary.skipped;
                break;
            case ECellState::Failed:
                ++summary.failed;
                if (summary.failure.Succeeded()) {
                    summary.failure = cell.failure;
                }
                break;
            case ECellState::Pending:
            case ECellState::Cancelled:
                ++summary.notReached;
                break;
            }
        }
    }
}

}  // namespace

std::string SummaryText(const CBackupSummary& summary) {
    std::string text = std::to_string(summary.written) + " written, " + std::to_string(summary.skipped) + " skipped, " +
                       std::to_string(summary.failed) + " failed";
    if (summary.notReached > 0) {
        text += ", " + std::to_string(summary.notReached) + " not backed up";
    }
    return text;
}

CBackupSummary RunBackup(const CBackupOptions& options, IBackupListener& listener) {
    CBackupSummary summary;
    summary.manifestPath = options.folder + "/" + kManifestName;
    if (options.folder.empty() || options.card.empty()) {
        summary.failure = CResult::Failure(WaveWriteError, ZQLib::CResultDetail::Of("", "empty path"));
        return summary;
    }
    ZQApp::CCardSession session;
    if (const CResult opened = session.OpenCard(options.card); !opened.Succeeded()) {
        summary.failure = opened;
        return summary;
    }
    // Checked before anything is made: the recorder's own folder holds only its files.
    if (const std::string recorderFolder = session.Volume().RecorderFolderPath();
        IsSameOrBelowFolder(recorderFolder, options.folder)) {
        summary.failure = CResult::Failure(
            WaveWriteError,
            ZQLib::CResultDetail::Of(options.folder, "is the recorder's own folder on the card (" + recorderFolder +
                                                         ") or lies in it; choose a folder outside it"));
        return summary;
    }
    CFolderLock folderLock;
    ZQLib::CResultDetail failure;
    if (!folderLock.Acquire(options.folder, failure)) {
        summary.failure = CResult::Failure(WaveWriteError, std::move(failure));
        return summary;
    }

    summary.songs = PlanCard(session, options);
    CManifest former;
    if (!ReadManifest(summary.manifestPath, former, summary.manifestNote)) {
        former = CManifest{};
    }
    std::map<std::string, const CManifestCell*> formerFiles;
    for (const CManifestSong& song : former.songs) {
        for (const CManifestCell& cell : song.cells) {
            formerFiles[cell.file] = &cell;
        }
    }
    std::vector<CItem> items;
    uint64_t totalBlocks = 0;
    for (size_t s = 0; s < summary.songs.size(); ++s) {
        CBackupSong& song = summary.songs[s];
        if (!song.failure.Succeeded() || song.cells.empty()) {
            continue;
        }
        const std::string folder = options.folder + "/" + song.info.folder;
        if (!MakeSongFolder(folder, failure)) {
            song.failure = CResult::Failure(WaveWriteError, std::move(failure));
            song.cells.clear();
            continue;
        }
        std::set<std::string> names;
        for (size_t c = 0; c < song.cells.size(); ++c) {
            CBackupCell& cell = song.cells[c];
            if (const auto entry = formerFiles.find(cell.file); entry != formerFiles.end()) {
                cell.previous = *entry->second;
            }
            names.insert(FileNameOf(cell.file));
            items.push_back({s, c});
            totalBlocks += cell.blocks;
        }
        RemoveTemporaries(folder, names);
        song.kept = KeptFiles(former, song, options.folder);
    }
    RemoveTemporaries(options.folder, {kManifestName});
    listener.Planned(summary.songs);

    const std::string card = AbsolutePath(options.card);
    CManifestWriter manifest(summary.manifestPath, former);

    unsigned jobs = options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    const size_t workerCount = std::min<size_t>(jobs, items.size());
    CShared shared(options, summary.songs, items, workerCount);
    shared.workersRunning = workerCount;
    uint64_t endedBlocks = 0;  // blocks of files ended that their progress did not count
    {
        CWorkerThreads threads;
        for (size_t w = 0; w < workerCount; ++w) {
            threads.Start(std::make_unique<CWorker>(shared, w));
        }
        // The first file to end is in the manifest at once, the others at most a second later.
        auto lastManifest = std::chrono::steady_clock::now() - kManifestInterval;
        bool dirty = false;
        for (;;) {
            std::deque<CFileEnd> ended;
            bool running = false;
            {
                std::unique_lock lock(shared.mutex);
                shared.changed.wait_for(lock, kProgressInterval,
                                        [&] { return !shared.ended.empty() || shared.workersRunning == 0; });
                ended.swap(shared.ended);
                running = shared.workersRunning > 0;
            }
            for (CFileEnd& end : ended) {
                const CItem& item = items[end.item];
                CBackupSong& song = summary.songs[item.song];
                CBackupCell& cell = song.cells[item.cell];
                cell.state = end.state;
                cell.frames = end.frames;
                cell.digest = std::move(end.digest);
                cell.failure = std::move(end.failure);
                endedBlocks += cell.blocks - std::min<uint64_t>(cell.blocks, end.countedBlocks);
                if (cell.state == ECellState::Failed && cell.failure.ConcernsWholeCard()) {
                    summary.stoppedByCard = true;
                    shared.stop = true;
                }
                dirty = dirty || cell.state != ECellState::Cancelled;
                listener.FileEnded(song, cell);
            }
            CBackupProgress progress;
            progress.totalBlocks = totalBlocks;
            progress.doneBlocks = std::min(totalBlocks, shared.doneBlocks.load() + endedBlocks);
            ptrdiff_t latest = -1;
            for (const auto& slot : shared.active) {
                latest = std::max<ptrdiff_t>(latest, slot.load());
            }
            if (latest >= 0) {
                const CItem& item = items[static_cast<size_t>(latest)];
                progress.song = &summary.songs[item.song];
                progress.cell = &progress.song->cells[item.cell];
            }
            if (!listener.Progress(progress) && !shared.stop) {
                summary.cancelled = true;
                shared.stop = true;
            }
            const auto now = std::chrono::steady_clock::now();
            if (!running) {
                break;
            }
            if (dirty && now - lastManifest >= kManifestInterval) {
                // A failure here may pass (the disk may have room again by the end); the
                // last write decides.
                ZQLib::CResultDetail ignored;
                manifest.Write(ManifestOf(former, card, summary.songs), ignored);
                lastManifest = now;
                dirty = false;
            }
        }
    }
    if (ZQLib::CResultDetail manifestFailure;
        !manifest.Write(ManifestOf(former, card, summary.songs), manifestFailure)) {
        summary.manifestFailure = ManifestFailure(manifestFailure);
    }
    CountOutcomes(summary);
    if (summary.failure.Succeeded()) {
        summary.failure = summary.manifestFailure;
    }
    return summary;
}

}  // namespace ZQBackup
