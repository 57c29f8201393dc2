/*
 * Takes and drops a song's advisory flock(2) lock on a descriptor of its folder. The object keeps
 * that descriptor open across Acquire calls for the same folder and closes it when it ends.
 * Acquire tries without blocking, pausing between tries, until it gets the lock or the wait runs
 * out, and then tells whether readers or a writer hold the song.
 */
#include "cardfs/SongLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace ZQLib::ZQ {

CSongLock::~CSongLock() {
    Release();
    // Release runs first so held_ stays in step; closing the descriptor would drop the lock as
    // well.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void CSongLock::Release() {
    if (held_) {
        ::flock(fd_, LOCK_UN);
        held_ = false;
    }
}

CSongLock::EOutcome CSongLock::Acquire(const std::string& songFolder, EMode mode, std::chrono::milliseconds wait) {
    // Given up before waiting: two holders that each wait for the other to leave would
    // otherwise both run out of time.
    Release();
    mode_ = mode;
    error_ = 0;
    // The descriptor is reused for the same folder; another folder gets a fresh one.
    if (fd_ >= 0 && folder_ != songFolder) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        fd_ = ::open(songFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return EOutcome::Failed;
        }
        folder_ = songFolder;
    }
    const int operation = mode == EMode::Exclusive ? LOCK_EX : LOCK_SH;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Pauses double from 2 ms up to kSongLockRetryPause (2, 4, 8, 16, 32, then 50 ms), and a sleep
    // never runs past the deadline.
    std::chrono::milliseconds pause{2};
    for (;;) {
        if (::flock(fd_, operation | LOCK_NB) == 0) {
            held_ = true;
            return EOutcome::Locked;
        }
        // Interrupted by a signal, so it is tried again at once.
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            error_ = errno;
            return EOutcome::Failed;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kSongLockRetryPause);
    }
    // Who holds it: when a shared lock can be had, only readers do.
    if (mode == EMode::Exclusive && ::flock(fd_, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd_, LOCK_UN);
        // The shared lock taken above only to see who holds the song was dropped again, so this
        // object holds nothing.
        return EOutcome::BusyReading;
    }
    return EOutcome::BusyWriting;
}

std::string CSongLock::BusyReason(EOutcome outcome) {
    switch (outcome) {
    case EOutcome::BusyWriting:
        return "the song is busy: an import into it is running";
    case EOutcome::BusyReading:
        return "the song is busy: it is being read (an export is running)";
    default:
        return {};
    }
}

}  // namespace ZQLib::ZQ
