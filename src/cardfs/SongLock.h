#pragma once

#include <chrono>
#include <string>

namespace ZQLib::ZQ {

// How long a song's lock is waited for before the song counts as busy.
inline constexpr std::chrono::milliseconds kSongLockWait{3000};
// The longest pause between two tries of a lock that is waited for: a lock given up for
// longer than this is taken by a program that waits for it.
inline constexpr std::chrono::milliseconds kSongLockRetryPause{50};

// An advisory lock on one song, shared by every program of this system on the machine:
// readers (a listing, an export) share it, a writer (an import) holds it alone. It is
// an flock(2) lock on the song's own folder, so nothing new appears on the card, and
// the system drops it when its holder ends, however it ends.
class CSongLock {
public:
    enum class EMode { Shared, Exclusive };
    enum class EOutcome {
        Locked,
        BusyWriting,  // a writer holds the song: another import runs
        BusyReading,  // readers hold the song: an export or a listing runs
        Failed,       // the folder cannot be opened or locked at all; see LastError()
    };

    CSongLock() = default;
    ~CSongLock();
    CSongLock(const CSongLock&) = delete;
    CSongLock& operator=(const CSongLock&) = delete;

    // Locks `songFolder` in `mode`, retrying for at most `wait`. A lock already held by
    // this object is given up first, so the mode can be changed either way.
    EOutcome Acquire(const std::string& songFolder, EMode mode, std::chrono::milliseconds wait = kSongLockWait);
    void Release();

    bool IsHeld() const { return held_; }
    EMode Mode() const { return mode_; }
    // The system's error number of a Failed outcome.
    int LastError() const { return error_; }

    // What a busy outcome means to the user ("the song is busy: an import into it is
    // running"); an empty text for the other outcomes.
    static std::string BusyReason(EOutcome outcome);

private:
    int fd_ = -1;
    std::string folder_;
    bool held_ = false;
    EMode mode_ = EMode::Shared;
    int error_ = 0;
};

}  // namespace ZQLib::ZQ
