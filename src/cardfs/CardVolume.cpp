#include "cardfs/CardVolume.h"

#include <sys/statvfs.h>

#include <cstring>

#include "cardfs/CardPath.h"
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
    if (!loaded->LoadEvents()) {
        return Fail(SongReadError);
    }
    song = std::move(loaded);
    return Succeed();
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
