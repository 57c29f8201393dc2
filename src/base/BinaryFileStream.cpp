/*
 * Buffered binary file stream over a POSIX descriptor, with fail, bad and eof bits like a standard
 * stream and optional byte-order swapping. One buffer serves both directions. While reading_ is
 * set, it holds end_ bytes read from the file at bufferStart_, with cursor_ marking the next one.
 * Otherwise it holds cursor_ bytes still to be written at bufferStart_. Settle ends either mode so
 * that bufferStart_ is the logical position, and every change of direction, seek, sync and close
 * goes through it. dirty_ records whether anything reached the file since the last fsync, so Sync
 * and Close flush only then.
 */
#include "base/BinaryFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ZQLib {

namespace {

// The whole of a transfer, across short reads and writes and interruptions. Returns
// the bytes moved; fewer than asked means the end of the file, or an error whose number
// is left in `error` (0 at the end of the file).
size_t ReadAt(int fd, unsigned char* data, size_t size, off_t at, int& error) {
    size_t done = 0;
    error = 0;
    while (done < size) {
        // pread at an explicit offset, so the descriptor's own file offset is never used or moved.
        const ssize_t got = ::pread(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Returns 0, or the error number of the failure (ENOSPC when the device took nothing).
int WriteAt(int fd, const unsigned char* data, size_t size, off_t at) {
    size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        // A pwrite that takes nothing would otherwise loop forever, so it ends the transfer as
        // ENOSPC.
        if (put == 0)
            return ENOSPC;
        done += static_cast<size_t>(put);
    }
    return 0;
}

}  // namespace

CBinaryFileStream::CBinaryFileStream(uint32_t byteOrder) : byteOrder_(byteOrder) {}

std::string CBinaryFileStream::DescribeError(int error) {
    if (error == 0) {
        return {};
    }
    if (error == kNotRegularFile) {
        return "not a regular file";
    }
    return std::strerror(error);
}

// Keeps the first error number only: once the stream has failed or holds an error, later failures
// add bits but do not replace error_.
void CBinaryFileStream::SetFailure(uint8_t bits, int error) {
    if (!fail() && error_ == 0) {
        error_ = error;
    }
    state_ |= bits;
}

CBinaryFileStream::~CBinaryFileStream() {
    if (IsOpen()) {
        Close();
    }
}

void CBinaryFileStream::Open(const std::string& name, int32_t mode) {
    fileName_ = name;
    openMode_ = mode;
    int flags = O_CLOEXEC;
    switch (mode) {
    case ModeRead:
        flags |= O_RDONLY;
        break;
    case ModeCreate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case ModeUpdate:
        flags |= O_RDWR;
        break;
    default:
        SetFailure(kFailBit, EINVAL);
        return;
    }
    if (IsOpen()) {
        SetFailure(kFailBit, EBUSY);
        return;
    }
    // Not blocking, so that a named pipe without a writer (or reader) does not hold the
    // open up; ENXIO is what a pipe without a reader, or a socket, answers then.
    fd_ = ::open(name.c_str(), flags | O_NONBLOCK, 0666);
    if (fd_ < 0) {
        SetFailure(kFailBit, errno == ENXIO ? kNotRegularFile : errno);
        return;
    }
    struct stat info;
    int refusal = 0;
    if (::fstat(fd_, &info) != 0) {
        refusal = errno;
    } else if (S_ISDIR(info.st_mode)) {
        refusal = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        refusal = kNotRegularFile;
    } else if (const int status = ::fcntl(fd_, F_GETFL);
               status < 0 || ::fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) < 0) {
        refusal = errno;
    }
    // Any refusal closes the descriptor and sets fd_ to -1 so the stream is not open; a regular
    // file reaching past this point has had O_NONBLOCK cleared for its reads and writes.
    if (refusal != 0) {
        ::close(fd_);
        fd_ = -1;
        SetFailure(kFailBit, refusal);
        return;
    }
    if (!buffer_) {
        buffer_ = std::make_unique<unsigned char[]>(kBufferSize);
    }
    // Writable only when the mode has the ModeCreate bit set.
    writable_ = (mode & ModeCreate) != 0;
    dirty_ = mode == ModeCreate;  // created or truncated: its length must reach the device
    bufferStart_ = 0;
    cursor_ = 0;
    end_ = 0;
    reading_ = false;
}

// In read mode the unread buffered bytes are dropped by moving bufferStart_ to bufferStart_ +
// cursor_. In write mode the pending bytes are written: 100 pending at 4096 go to 4096..4195 and
// bufferStart_ becomes 4196. False only on a write error, which sets bad.
bool CBinaryFileStream::Settle() {
    if (reading_) {
        bufferStart_ += static_cast<std::streamoff>(cursor_);
        cursor_ = end_ = 0;
        reading_ = false;
        return true;
    }
    if (cursor_ == 0) {
        return true;
    }
    const int error = WriteAt(fd_, buffer_.get(), cursor_, bufferStart_);
    bufferStart_ += static_cast<std::streamoff>(cursor_);
    cursor_ = 0;
    dirty_ = true;
    if (error != 0) {
        SetFailure(kBadBit, error);
    }
    return error == 0;
}

void CBinaryFileStream::MoveTo(std::streamoff position) {
    // A target inside what was read, its end included, only moves the cursor: with 500 bytes read
    // from 0, moving to 300 sets cursor_ to 300 with no new read.
    if (reading_ && position >= bufferStart_ && position <= bufferStart_ + static_cast<std::streamoff>(end_)) {
        cursor_ = static_cast<size_t>(position - bufferStart_);  // still inside what was read
        return;
    }
    // Otherwise pending writes go out first and the buffer restarts empty at the target.
    Settle();
    bufferStart_ = position;
}

bool CBinaryFileStream::Close() {
    if (IsOpen()) {
        // Output buffered before a failure is still written, as a standard file stream
        // does; after a write error nothing more is tried.
        if (!bad()) {
            Settle();
        }
        // fsync only when something was written, or the file created or truncated, since the last
        // sync.
        if (dirty_ && ::fsync(fd_) != 0) {
            SetFailure(kBadBit, errno);
        }
        dirty_ = false;
        if (::close(fd_) != 0) {
            SetFailure(kFailBit, errno);
        }
        fd_ = -1;
        cursor_ = end_ = 0;
        reading_ = false;
        writable_ = false;
    }
    return !fail();
}

bool CBinaryFileStream::Sync() {
    if (!IsOpen()) {
        SetFailure(kFailBit, EBADF);
        return false;
    }
    if (!bad()) {
        Settle();
    }
    if (dirty_) {
        if (::fsync(fd_) != 0) {
            SetFailure(kBadBit, errno);
        }
        dirty_ = false;
    }
    return !fail();
}

CBinaryFileStream& CBinaryFileStream::Read(void* data, int32_t size) {
    if (size <= 0) {
        return *this;
    }
    ReadRaw(data, size);
    // The bytes are reversed only after a full read; on failure the partial data is left as read.
    if (!fail() && NeedsSwap(size)) {
        auto* bytes = static_cast<unsigned char*>(data);
        std::reverse(bytes, bytes + size);
    }
    return *this;
}

CBinaryFileStream& CBinaryFileStream::Write(const void* data, int32_t size) {
    if (size <= 0) {
        return *this;
    }
    if (!NeedsSwap(size)) {
        return WriteRaw(data, size);
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char local[16];
    // Values up to 16 bytes are reversed on the stack, larger ones through a heap copy; the
    // caller's data is never changed.
    if (static_cast<size_t>(size) <= sizeof(local)) {
        std::reverse_copy(bytes, bytes + size, local);
        return WriteRaw(local, size);
    }
    std::vector<unsigned char> copy(bytes, bytes + size);
    std::reverse(copy.begin(), copy.end());
    return WriteRaw(copy.data(), size);
}

CBinaryFileStream& CBinaryFileStream::ReadRawSlow(void* data, std::streamsize size) {
    if (size <= 0 || fail()) {
        return *this;
    }
    if (!IsOpen()) {
        SetFailure(kFailBit, EBADF);
        return *this;
    }
    // Leaving write mode means pending bytes must reach the file before reading from it.
    if (!reading_ && !Settle()) {
        return *this;
    }
    auto* out = static_cast<unsigned char*>(data);
    size_t wanted = static_cast<size_t>(size);
    // What the buffer still holds first.
    const size_t buffered = std::min(wanted, end_ - cursor_);
    std::memcpy(out, buffer_.get() + cursor_, buffered);
    cursor_ += buffered;
    out += buffered;
    wanted -= buffered;
    if (wanted == 0) {
        return *this;
    }
    // The buffer is used up: rebase it to the logical position and switch to reading.
    bufferStart_ += static_cast<std::streamoff>(cursor_);
    cursor_ = end_ = 0;
    reading_ = true;
    // A request of a whole buffer or more is read straight into the caller's memory, leaving the
    // buffer empty at the new position.
    if (wanted >= kBufferSize) {
        int error = 0;
        const size_t got = ReadAt(fd_, out, wanted, bufferStart_, error);
        bufferStart_ += static_cast<std::streamoff>(got);
        if (got < wanted) {
            // An error number means bad; a short read with no error is the end of the file, which
            // sets fail and eof as a standard stream does.
            SetFailure(error != 0 ? kBadBit : kFailBit | kEofBit, error);
        }
        return *this;
    }
    int error = 0;
    // A smaller request reads one full buffer ahead and is served from its start, so the following
    // reads come from memory.
    end_ = ReadAt(fd_, buffer_.get(), kBufferSize, bufferStart_, error);
    const size_t take = std::min(wanted, end_);
    std::memcpy(out, buffer_.get(), take);
    cursor_ = take;
    if (take < wanted) {
        SetFailure(error != 0 ? kBadBit : kFailBit | kEofBit, error);
    }
    return *this;
}

CBinaryFileStream& CBinaryFileStream::WriteRawSlow(const void* data, std::streamsize size) {
    if (size <= 0 || fail()) {
        return *this;
    }
    if (!writable_) {
        SetFailure(kBadBit, EBADF);
        return *this;
    }
    // Writes any pending bytes, or drops read-ahead, so the new data starts at the logical
    // position.
    if (!Settle()) {
        return *this;
    }
    const auto* in = static_cast<const unsigned char*>(data);
    const size_t length = static_cast<size_t>(size);
    // Writes of a buffer or more go straight to the file at bufferStart_; smaller ones start a
    // fresh buffer.
    if (length >= kBufferSize) {
        dirty_ = true;
        if (const int error = WriteAt(fd_, in, length, bufferStart_); error != 0) {
            SetFailure(kBadBit, error);
            return *this;
        }
        bufferStart_ += static_cast<std::streamoff>(length);
        return *this;
    }
    std::memcpy(buffer_.get(), in, length);
    cursor_ = length;
    return *this;
}

CBinaryFileStream& CBinaryFileStream::Seek(std::streamoff off, std::ios_base::seekdir dir) {
    if (fail()) {
        return *this;
    }
    if (!IsOpen()) {
        SetFailure(kFailBit, EBADF);
        return *this;
    }
    // Eof is cleared so reading after seeking back works; a stream already failed returned above
    // and does not move.
    state_ &= static_cast<uint8_t>(~kEofBit);
    std::streamoff base = 0;
    if (dir == std::ios_base::cur) {
        base = Position();
    } else if (dir == std::ios_base::end) {
        // Pending writes settle first so that st_size includes them.
        if (!Settle()) {
            return *this;
        }
        struct stat info;
        if (::fstat(fd_, &info) != 0) {
            SetFailure(kFailBit, errno);
            return *this;
        }
        base = info.st_size;
    }
    const std::streamoff target = base + off;
    // A target before the start is refused with EINVAL and the position stays where it was.
    if (target < 0) {
        SetFailure(kFailBit, EINVAL);
        return *this;
    }
    MoveTo(target);
    return *this;
}

// Grows the file by writing a single 0xFF byte at size - 1, so a 600-byte file extended to 1000
// gets that byte at offset 999 and a hole before it. It never shrinks a file, and a size of 0
// returns at the size check before any subtraction.
bool CBinaryFileStream::ExtendTo(uint64_t size) {
    if (fail() || !IsOpen() || !Settle()) {
        return false;
    }
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
        SetFailure(kFailBit, errno);
        return false;
    }
    if (static_cast<uint64_t>(info.st_size) >= size) {
        return true;
    }
    const unsigned char last = 0xFF;
    dirty_ = true;
    if (const int error = WriteAt(fd_, &last, 1, static_cast<off_t>(size - 1)); error != 0) {
        SetFailure(kBadBit, error);
        return false;
    }
    return true;
}

// Sets the exact length with ftruncate, shrinking or growing, retrying on EINTR; a stream that
// cannot be written gets bad with EBADF unless it had failed already.
bool CBinaryFileStream::SetLength(uint64_t size) {
    if (fail() || !writable_ || !Settle()) {
        if (!fail()) {
            SetFailure(kBadBit, EBADF);
        }
        return false;
    }
    dirty_ = true;
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        if (errno != EINTR) {
            SetFailure(kBadBit, errno);
            return false;
        }
    }
    return true;
}

// An fsync of the folder makes a creation or rename within it reach the device. An empty name
// means the current folder, and the result is 0 or the error number.
int SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

}  // namespace ZQLib
