#include "app/OverviewCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "app/CardSession.h"
#include "app/Fnv1a.h"
#include "cardfs/CardPath.h"
#include "cardfs/Song.h"
#include "cardfs/TakeDataFile.h"

namespace ZQApp {

using namespace ZQLib::ZQ;

namespace {

// Hashes the regular file at `path`. Anything else is refused without waiting: a named
// pipe on a hostile card would otherwise hold the open, and the program, for ever.
bool HashFile(const std::string& path, uint64_t& bytes, uint64_t& hash) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    CFnv1a hasher;
    std::array<uint8_t, 1 << 16> buffer;
    bytes = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        hasher.Add(buffer.data(), static_cast<size_t>(got));
        bytes += static_cast<uint64_t>(got);
    }
    ::close(fd);
    hash = hasher.Value();
    return true;
}

}  // namespace

std::optional<CSongStamp> StampSong(const std::string& songFolder) {
    CSongStamp stamp;
    if (!HashFile(ResolveCardPath(songFolder, {TakeEventFile::kName}), stamp.tableBytes, stamp.tableHash)) {
        return std::nullopt;
    }
    struct stat data;
    if (::stat(ResolveCardPath(songFolder, {TakeData::kName}).c_str(), &data) == 0) {
        stamp.dataBytes = static_cast<uint64_t>(data.st_size);
        stamp.dataModified = int64_t{data.st_mtim.tv_sec} * 1000000000 + data.st_mtim.tv_nsec;
        stamp.dataDevice = static_cast<uint64_t>(data.st_dev);
        stamp.dataInode = static_cast<uint64_t>(data.st_ino);
    }
    return stamp;
}

CResult COverviewCache::Get(const std::string& root, uint16_t number, int columns, const CCancelFlag* cancel,
                            std::shared_ptr<const CSongOverview>& overview) {
    overview.reset();
    CCardSession session;
    if (CResult opened = session.OpenCard(root); !opened.Succeeded()) {
        return opened;
    }
    const auto entry = session.Songs()->find(number);
    if (entry == session.Songs()->end()) {
        return session.OpenSong(number);
    }
    const std::string folder =
        CSong(session.Volume().drive, session.Volume().dataDirectory, entry->second).FolderPath();
    const std::optional<CSongStamp> before = StampSong(folder);
    if (before) {
        const std::lock_guard hold(mutex_);
        const auto kept = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
            return e.folder == folder && e.columns == columns && e.stamp == *before;
        });
        if (kept != entries_.end()) {
            overview = kept->overview;
            const CResult result = kept->result;
            std::rotate(kept, kept + 1, entries_.end());
            return result;
        }
    }

    CResult opened = session.OpenSong(number);
    if (!opened.Succeeded()) {
        return opened;
    }
    auto made = std::make_shared<CSongOverview>(DescribeSong(*session.Song()));
    CResult computed = ComputePeaks(session, *made, columns, cancel);
    if (made->columns == 0) {
        return computed;  // cancelled, or the song's take data cannot be read at all
    }
    // The cells that could not be read are marked in the overview; the others are worth
    // seeing, and the result says what failed.
    overview = made;
    // Kept only when the song stayed as it was from before it was loaded to after it was
    // read: otherwise the overview may show a state the song never had.
    const std::optional<CSongStamp> after = StampSong(folder);
    if (before && after && *before == *after) {
        const std::lock_guard hold(mutex_);
        std::erase_if(entries_, [&](const Entry& e) { return e.folder == folder && e.columns == columns; });
        if (entries_.size() >= kEntries) {
            entries_.erase(entries_.begin());
        }
        entries_.push_back({folder, columns, *after, made, computed});
    }
    computed.note = opened.note;
    return computed;
}

void COverviewCache::Clear() {
    const std::lock_guard hold(mutex_);
    entries_.clear();
}

size_t COverviewCache::Size() const {
    const std::lock_guard hold(mutex_);
    return entries_.size();
}

}  // namespace ZQApp
