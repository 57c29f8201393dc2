/*
 * Opens a song's take data file for reading or for one import, reserves runs of whole clusters at
 * its end, and undoes an uncommitted import when it closes. Both open methods call Close first and
 * then OpenAtEnd, which records the file's length in lengthAtOpen. Close uses that length to cut
 * the file back when it was opened for writing and Commit was never called; a file the import
 * created is unlinked instead. error_ keeps the system error number of the last recorded failure
 * for LastError.
 */
#include "cardfs/TakeDataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cardfs/CardPath.h"
#include "cardfs/Song.h"

namespace ZQLib::ZQ {

// Close runs on destruction, so an import dropped before Commit is rolled back here as well.
CTakeDataFile::~CTakeDataFile() { Close(); }

// On a failure the stream is dropped, so Stream() returns null and Close has nothing to close,
// while error_ keeps the stream's error.
bool CTakeDataFile::OpenAtEnd(int32_t mode) {
    stream = std::make_unique<CBinaryFileStream>(BigEndian);
    stream->Open(path, mode);
    if (!stream->IsOpen()) {
        error_ = stream->LastError();
        stream.reset();
        return false;
    }
    // Seeking to the end gives the length; a negative tellg means that seek failed.
    stream->seekg(0, std::ios_base::end);
    const std::streamoff length = stream->tellg();
    if (length < 0) {
        error_ = stream->LastError();
        stream.reset();
        return false;
    }
    lengthAtOpen = static_cast<uint64_t>(length);
    return true;
}

bool CTakeDataFile::OpenForReading(const CSong& song) {
    Close();
    path = ResolveCardPath(song.FolderPath(), {TakeData::kName});
    if (!OpenAtEnd(CBinaryFileStream::ModeRead)) {
        return false;
    }
    committed = true;
    openedForWriting_ = false;
    return true;
}

bool CTakeDataFile::OpenForWriting(const CSong& song) {
    Close();
    const std::string folder = song.FolderPath();
    path = ResolveCardPath(folder, {TakeData::kName});
    bool created = false;
    // ModeUpdate keeps an existing file's contents; the file is created only when that fails and
    // stat finds nothing at the path.
    if (!OpenAtEnd(CBinaryFileStream::ModeUpdate)) {
        struct stat info;
        if (::stat(path.c_str(), &info) == 0) {
            return false;  // there, but not writable: never replace it by an empty file
        }
        if (!OpenAtEnd(CBinaryFileStream::ModeCreate)) {
            return false;
        }
        created = true;
    }
    committed = false;
    openedForWriting_ = true;
    createdAtOpen_ = created;
    // Cleared so that the failure left by the first, failed ModeUpdate attempt is not what
    // LastError reports after a successful create.
    error_ = 0;
    if (created) {
        // A file the import is to fill must still be there after a crash.
        if (!Sync() || (error_ = SyncFolder(folder)) != 0) {
            Close();  // removes it again
            return false;
        }
    }
    return true;
}

bool CTakeDataFile::Sync() {
    if (!stream) {
        return false;
    }
    if (!stream->Sync()) {
        error_ = stream->LastError();
        return false;
    }
    return true;
}

// A recorded failure wins over the stream's own error; with neither a recorded failure nor a
// stream the result is 0.
int CTakeDataFile::LastError() const { return error_ != 0 ? error_ : stream ? stream->LastError() : 0; }

// A zero clusterSize would divide by zero in FirstFreeCluster.
bool CTakeDataFile::ReserveTake(uint32_t blocks, uint32_t bitsPerSample, uint32_t clusterSize, uint16_t& firstCluster) {
    if (!stream || clusterSize == 0 || bitsPerSample == 0) {
        return false;
    }
    // The caller's write position is put back before ExtendTo.
    const std::streamoff remembered = stream->tellp();
    stream->seekp(0, std::ios_base::end);
    const std::streamoff length = stream->tellp();
    if (length < 0) {
        return false;
    }
    // Example: length 40000 and clusterSize 16384 give (40000 + 16383) / 16384 = 3, so the run
    // starts at cluster 3 unless clustersInUse is higher; 1000 blocks at 4 bits are 8000 bytes,
    // one cluster, so the file is extended to 4 * 16384 = 65536 bytes.
    const uint64_t first =
        std::max(TakeData::FirstFreeCluster(static_cast<uint64_t>(length), clusterSize), clustersInUse);
    const uint64_t count = TakeData::ClustersForBlocks(blocks, bitsPerSample);
    // A run ending exactly at kMaxClusters is accepted.
    if (first + count > TakeData::kMaxClusters) {
        return false;
    }
    stream->seekp(remembered);
    if (!stream->ExtendTo((first + count) * clusterSize)) {
        error_ = stream->LastError();
        return false;
    }
    // first is at most kMaxClusters here, so it fits in 16 bits.
    firstCluster = static_cast<uint16_t>(first);
    return true;
}

// The stream is closed before the file is cut or removed, so that nothing it buffered is written
// after the cut.
void CTakeDataFile::Close() {
    if (stream) {
        stream->Close();
        stream.reset();
    }
    if (openedForWriting_ && !committed) {
        if (createdAtOpen_) {
            ::unlink(path.c_str());
        } else {
            // A fresh descriptor is needed because the stream is already gone; if open or
            // ftruncate fails, the file is left as it is.
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (fd >= 0) {
                if (::ftruncate(fd, static_cast<off_t>(lengthAtOpen)) == 0) {
                    (void)::fsync(fd);
                }
                ::close(fd);
            }
        }
    }
    // Resetting the flags and path makes a second Close, such as the destructor's after an
    // explicit one, do nothing more.
    openedForWriting_ = false;
    createdAtOpen_ = false;
    path.clear();
}

}  // namespace ZQLib::ZQ
