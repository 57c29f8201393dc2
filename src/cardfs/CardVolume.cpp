#include "cardfs/CardVolume.h"

#include <sys/statvfs.h>

#include <cstring>

#include "cardfs/CardPath.h"
#include "cardfs/SongJournal.h"
#include "wavefile/BinaryFileStream.h"

namespace ZQLib::ZQ {

namespace {

constexpr const char* kDiskInformationNew = "DISKINF2.ZQ0";
constexpr const char* kDiskInformationOld = "DISKINFO.ZQ0";
constexpr char kSignature[8] = {'V', 'E', 'X', 'T', ' ', 'Z', 'Q', '0'};

}  // namespace

CCardVolume::CCardVolume() = default;
CCardVolume::~CCardVolume() = default;

std::string CCardVolume::DataDirectoryPath() const { return ResolveCardPath(drive, dataDirectory); }

EResultCode CCardVolume::Validate() const {
    if (drive.empty()) {
        return NotSeriesCard;
    }
    const std::string directory = DataDirectoryPath();
    CBinaryFileStream stream(BigEndian);
    std::string path = ResolveCardPath(directory, {kDiskInformationNew});
    stream.Open(path, CBinaryFileStream::ModeRead);
    if (!stream.IsOpen()) {
        stream.clear();
        path = ResolveCardPath(directory, {kDiskInformationOld});
        stream.Open(path, CBinaryFileStream::ModeRead);
        if (!stream.IsOpen()) {
            return NotSeriesCard;
        }
    }
    char signature[sizeof(kSignature)] = {};
    stream.ReadRaw(signature, sizeof(signature));
    const bool signed_ = stream.good() && std::memcmp(signature, kSignature, sizeof(kSignature)) == 0;
    stream.Close();
    if (!signed_) {
        return NotSeriesCard;
    }
    // Opening for update tells a write-protected card; nothing is written.
    CBinaryFileStream probe(BigEndian);
    probe.Open(path, CBinaryFileStream::ModeUpdate);
    if (!probe.IsOpen()) {
        return CardWriteError;
    }
    probe.Close();
    return Ok;
}

bool CCardVolume::LoadCard() {
    const EResultCode check = Validate();
    if (check != Ok && check != CardWriteError) {
        return Fail(check);
    }
    songList = std::make_unique<CSongList>();
    if (!ReadSongList(DataDirectoryPath(), *songList)) {
        songList.reset();
        return Fail(SongListReadError);
    }
    return Succeed();
}

bool CCardVolume::LoadSong(uint16_t number) {
    lastNote.Clear();
    const EResultCode check = Validate();
    if (check != Ok && check != CardWriteError) {
        return Fail(check);
    }
    song.reset();
    if (!songList) {
        return Fail(InvalidSongNumber);
    }
    const auto entry = songList->find(number);
    if (entry == songList->end()) {
        return Fail(InvalidSongNumber);
    }
    auto loaded = std::make_unique<CSong>(drive, dataDirectory, entry->second);
    CSongLock lock;
    if (!LockSong(lock, *loaded, CSongLock::EMode::Shared, SongReadError)) {
        return false;
    }
    CResultDetail problem;
    if (!loaded->LoadEvents(&problem)) {
        return Fail(SongReadError, problem);
    }
    song = std::move(loaded);
    return Succeed();
}

bool CCardVolume::LockSong(CSongLock& lock, const CSong& target, CSongLock::EMode mode, EResultCode failure) {
    const std::string folder = target.FolderPath();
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
            return Fail(failure, CResultDetail::FromErrno(folder, lock.LastError()));
        default:
            return Fail(failure, CResultDetail::Of(folder, CSongLock::BusyReason(outcome)));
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
    if (mode == CSongLock::EMode::Shared && !acquire(CSongLock::EMode::Exclusive)) {
        return false;
    }
    CResultDetail problem;
    if (RecoverSong(folder, lastNote, problem) == ERecovery::Failed) {
        problem.reason += problem.reason.empty() ? "" : "; ";
        problem.reason += "an interrupted import into the song could not be undone";
        return Fail(failure, problem);
    }
    return mode == CSongLock::EMode::Exclusive || acquire(CSongLock::EMode::Shared);
}

bool CCardVolume::GetFreeSpace(const std::string& path, uint64_t& freeBytes) {
    struct statvfs info;
    if (::statvfs(path.empty() ? "." : path.c_str(), &info) != 0) {
        return false;
    }
    freeBytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

}  // namespace ZQLib::ZQ
