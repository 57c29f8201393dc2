/*
 * Decides whether a mounted card holds the recorder's data and can be written, reads its song
 * list, and loads one song under the song folder's lock. Validate tries the newer disk-information
 * file, then the older one, checks its eight-byte signature, and probes write access by opening
 * for update. LoadCard and LoadSong run Validate first and accept a write-protected card. LockSong
 * takes the lock and, when it finds a journal left by an interrupted import, takes the lock
 * exclusively to recover the song first. Every public operation ends through Fail, FailCard or
 * Succeed, which set lastResult, lastDetail and lastScope together.
 */
#include "cardfs/CardVolume.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/BinaryFileStream.h"
#include "cardfs/CardPath.h"
#include "cardfs/SongJournal.h"

namespace ZQLib::ZQ {

namespace {

constexpr const char* kDiskInformationNew = "DISKINF2.ZQ0";
constexpr const char* kDiskInformationOld = "DISKINFO.ZQ0";
constexpr char kSignature[8] = {'V', 'E', 'X', 'T', ' ', 'Z', 'Q', '0'};

// Why neither disk-information file opened, all of them missing: where the card's
// folders end.
CResultDetail MissingCardDetail(const std::string& root, const std::string& dataDirectory) {
    struct stat info;
    // The checks run from the root down, so the detail names the highest part that is missing: the
    // root, then a root that is not a folder, then the data directory, and only then the two
    // files.
    if (::stat(root.c_str(), &info) != 0) {
        return CResultDetail::FromErrno(root, errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return CResultDetail::FromErrno(root, ENOTDIR);
    }
    if (::stat(dataDirectory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return CResultDetail::Of(root, "no " + std::string(kDataDirectory) + " folder");
    }
    return CResultDetail::Of(dataDirectory, std::string("no ") + kDiskInformationNew + " or " + kDiskInformationOld);
}

// Why the disk-information file at `path` does not open for writing (`error`), in the
// user's words: a card on a read-only file system, or whose data directory cannot be
// written, is write-protected; otherwise the file itself is named.
CResultDetail WriteProtectionDetail(const std::string& root, const std::string& dataDirectory, const std::string& path,
                                    int error) {
    if (error == EROFS) {
        return CResultDetail::Of(root, "the card is write-protected");
    }
    // The file system is not read-only, but a data directory this process may not write to is
    // reported as write protection too, with the reason from the access check.
    if (::access(dataDirectory.c_str(), W_OK) != 0) {
        return CResultDetail::Of(root, "the card is write-protected (" + std::string(std::strerror(errno)) + ")");
    }
    return CResultDetail::Of(path, CBinaryFileStream::DescribeError(error));
}

// A file the system says is not there (or whose folder is not a folder).
bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

CCardVolume::CCardVolume() = default;
CCardVolume::~CCardVolume() = default;

std::string CCardVolume::DataDirectoryPath() const { return ResolveCardPath(drive, dataDirectory); }

std::string CCardVolume::RecorderFolderPath() const {
    // Only the part of dataDirectory before the first separator is kept: "A/B" resolves "A" below
    // the drive, and a name without a separator is kept whole.
    return ResolveCardPath(drive, {std::string_view(dataDirectory).substr(0, dataDirectory.find_first_of("/\\"))});
}

EResultCode CCardVolume::Validate(CResultDetail* detail) const {
    CResultDetail unused;
    // Writing to `why` needs no null check this way: when the caller passes no detail, the detail
    // lands in a local.
    CResultDetail& why = detail != nullptr ? *detail : unused;
    why.Clear();
    if (drive.empty()) {
        return NotSeriesCard;
    }
    const std::string directory = DataDirectoryPath();
    CBinaryFileStream stream(BigEndian);
    std::string path = ResolveCardPath(directory, {kDiskInformationNew});
    stream.Open(path, CBinaryFileStream::ModeRead);
    if (!stream.IsOpen()) {
        // The new file's path and error are saved before the stream is reused for the old name.
        // clear() resets the stream's state flags so the second Open starts afresh.
        const std::string newPath = path;
        const int newError = stream.LastError();
        stream.clear();
        path = ResolveCardPath(directory, {kDiskInformationOld});
        stream.Open(path, CBinaryFileStream::ModeRead);
        if (!stream.IsOpen()) {
            // A disk-information file that is there but cannot be read belongs to a card
            // this program cannot read, which is not the same as no card at all.
            if (!IsMissing(newError)) {
                why = CResultDetail::Of(newPath, CBinaryFileStream::DescribeError(newError));
                return CardReadError;
            }
            // The new file was missing. The old one failing for any reason other than absence is
            // still a read error, named at the old path.
            if (!IsMissing(stream.LastError())) {
                why = CResultDetail::Of(path, stream.LastErrorText());
                return CardReadError;
            }
            why = MissingCardDetail(drive, directory);
            return NotSeriesCard;
        }
    }
    char signature[sizeof(kSignature)] = {};
    // A system failure shows in LastError. A file that simply ends early leaves LastError at 0 and
    // clears good(), which the check below reports as "shorter than its signature".
    stream.ReadRaw(signature, sizeof(signature));
    if (stream.LastError() != 0) {
        why = CResultDetail::Of(path, stream.LastErrorText());
        return CardReadError;
    }
    const bool signed_ = stream.good() && std::memcmp(signature, kSignature, sizeof(kSignature)) == 0;
    if (!signed_) {
        why = CResultDetail::Of(path, stream.good() ? "wrong signature" : "shorter than its signature");
        return NotSeriesCard;
    }
    // The reading stream is closed before the update probe opens the same file.
    stream.Close();
    // Opening for update tells a write-protected card; nothing is written.
    CBinaryFileStream probe(BigEndian);
    probe.Open(path, CBinaryFileStream::ModeUpdate);
    if (!probe.IsOpen()) {
        why = WriteProtectionDetail(drive, directory, path, probe.LastError());
        return CardWriteError;
    }
    probe.Close();
    return Ok;
}

bool CCardVolume::LoadCard() {
    CResultDetail detail;
    const EResultCode check = Validate(&detail);
    // CardWriteError is let through, so a write-protected card still lists and loads its songs.
    // Succeed then leaves lastResult at Ok.
    if (check != Ok && check != CardWriteError) {
        return FailCard(check, std::move(detail));
    }
    // The list is read into a fresh object. On failure it is dropped together with the count, so
    // no half-read list is left behind.
    songList = std::make_unique<CSongList>();
    CSongListOutcome outcome;
    if (!ReadSongList(DataDirectoryPath(), *songList, &outcome)) {
        songList.reset();
        songsNotListed = 0;
        return FailCard(SongListReadError, std::move(outcome.failure));
    }
    songsNotListed = outcome.songsNotListed;
    return Succeed();
}

bool CCardVolume::LoadSong(uint16_t number) {
    // lastNote is cleared first, so any recovery remark that LockSong leaves concerns this load
    // only.
    lastNote.Clear();
    CResultDetail detail;
    const EResultCode check = Validate(&detail);
    if (check != Ok && check != CardWriteError) {
        return FailCard(check, std::move(detail));
    }
    // The previous song is dropped before any later check, so a failed load leaves no current song
    // at all.
    song.reset();
    if (!songList) {
        return Fail(InvalidSongNumber);
    }
    const auto entry = songList->find(number);
    if (entry == songList->end()) {
        return Fail(InvalidSongNumber, UnknownSongDetail(*songList, number));
    }
    // An entry the song list already recorded as unreadable fails at once, with the stored reason
    // as its detail.
    if (!entry->second.readError.Empty()) {
        return Fail(SongReadError, entry->second.readError, EFailureScope::Song);
    }
    auto loaded = std::make_unique<CSong>(drive, dataDirectory, entry->second);
    CSongLock lock;
    if (!LockSong(lock, *loaded, CSongLock::EMode::Shared, SongReadError)) {
        return false;
    }
    if (!loaded->LoadEvents(&detail)) {
        return Fail(SongReadError, std::move(detail), EFailureScope::Song);
    }
    song = std::move(loaded);
    return Succeed();
}

// The current song's rate lets an UnsupportedRate message name that rate. With no song, the rate 0
// keeps the table's text.
std::string CCardVolume::LastMessage() const { return GetResultMessage(lastResult, song ? SampleRate(song->info) : 0); }

bool CCardVolume::LockSongForReading(CSongLock& lock) {
    if (!song) {
        return Fail(CardReadError);
    }
    if (!LockSong(lock, *song, CSongLock::EMode::Shared, CardReadError)) {
        return false;
    }
    return Succeed();
}

bool CCardVolume::LockSong(CSongLock& lock, const CSong& target, CSongLock::EMode mode, EResultCode failure) {
    const std::string folder = target.FolderPath();
    // Returns true when the lock was taken, or when a shared lock failed outright. Any other
    // outcome goes through Fail with Song scope and returns false.
    auto acquire = [&](CSongLock::EMode wanted) {
        const CSongLock::EOutcome outcome = lock.Acquire(folder, wanted, lockWait);
        switch (outcome) {
        case CSongLock::EOutcome::Locked:
            return true;
        case CSongLock::EOutcome::Failed:
            // A file system without locks can still be read; it is not written.
            if (wanted == CSongLock::EMode::Shared) {
                return true;
            }
            return Fail(failure, CResultDetail::FromErrno(folder, lock.LastError()), EFailureScope::Song);
        default:
            return Fail(failure, CResultDetail::Of(folder, CSongLock::BusyReason(outcome)), EFailureScope::Song);
        }
    };
    if (!acquire(mode)) {
        return false;
    }
    // While this program holds the lock no import runs: a journal found now is one
    // that a crash left behind.
    if (!HasJournal(folder)) {
        return true;
    }
    // Recovery changes the song, so a shared holder first asks for the exclusive mode.
    if (mode == CSongLock::EMode::Shared && !acquire(CSongLock::EMode::Exclusive)) {
        return false;
    }
    CResultDetail problem;
    if (RecoverSong(folder, lastNote, problem) == ERecovery::Failed) {
        // The fixed sentence is appended to any reason RecoverSong gave, joined with "; ", and
        // stands alone when there was none.
        problem.reason += problem.reason.empty() ? "" : "; ";
        problem.reason += "an interrupted import into the song could not be undone";
        return Fail(failure, problem, EFailureScope::Song);
    }
    // A Shared request asks for the shared mode again after recovery, so the caller ends up
    // holding the mode it asked for.
    return mode == CSongLock::EMode::Exclusive || acquire(CSongLock::EMode::Shared);
}

bool CCardVolume::GetFreeSpace(const std::string& path, uint64_t& freeBytes) {
    struct statvfs info;
    if (::statvfs(path.empty() ? "." : path.c_str(), &info) != 0) {
        return false;
    }
    // Blocks free to unprivileged users, times the fragment size, both widened to 64 bits first:
    // 1,000,000 blocks of 32,768 bytes give 32,768,000,000 bytes without overflow.
    freeBytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

}  // namespace ZQLib::ZQ
