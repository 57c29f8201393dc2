/*
 * Wraps a std::fstream that has its own 64 KiB buffer, a byte order for typed values, and sticky
 * failure. Once the fail bit is set, seeks, raw transfers and position queries do nothing, and
 * tellg or tellp return -1, until clear() is called. Close, or the destructor, closes the file;
 * for modes with the output bit, it then reopens the file by name to fsync it.
 */
#include "wavefile/BinaryFileStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ZQLib {

CBinaryFileStream::CBinaryFileStream(uint32_t byteOrder) : byteOrder_(byteOrder) {}

CBinaryFileStream::~CBinaryFileStream() {
    // The result of Close is dropped here; a caller that needs to know whether everything reached
    // the file calls Close itself.
    if (file_.is_open()) {
        Close();
    }
}

void CBinaryFileStream::Open(const std::string& name, int32_t mode) {
    fileName_ = name;
    openMode_ = mode;
    std::ios_base::openmode flags = std::ios_base::binary;
    switch (mode) {
    case ModeRead:
        flags |= std::ios_base::in;
        break;
    case ModeCreate:
        flags |= std::ios_base::out | std::ios_base::trunc;
        break;
    case ModeUpdate:
        flags |= std::ios_base::in | std::ios_base::out;
        break;
    // An unknown mode opens nothing; only the fail bit records it, and the name and mode have
    // already been kept.
    default:
        file_.setstate(std::ios_base::failbit);
        return;
    }
    // A stream that is already open is never reopened; this call only sets the fail bit.
    if (file_.is_open()) {
        file_.setstate(std::ios_base::failbit);
        return;
    }
    // A larger buffer than the library's default keeps small block transfers cheap.
    file_.rdbuf()->pubsetbuf(buffer_, sizeof(buffer_));
    file_.open(name, flags);
    if (!file_.is_open()) {
        file_.setstate(std::ios_base::failbit);
    }
}

bool CBinaryFileStream::Close() {
    if (file_.is_open()) {
        file_.close();  // sets the fail bit itself when flushing or closing fails
        // The test is on the output bit, so ModeUpdate (3) is flushed as well as ModeCreate (2).
        if (openMode_ & ModeCreate) {
            FlushToDevice(fileName_);
        }
    }
    return !file_.fail();
}

void CBinaryFileStream::FlushToDevice(const std::string& name) {
    // The stream is closed by now, so a second descriptor is opened by name just for fsync; if it
    // cannot be opened, nothing happens.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    (void)::fsync(fd);
    (void)::close(fd);
}

CBinaryFileStream& CBinaryFileStream::Read(void* data, int32_t size) {
    if (size <= 0) {
        return *this;
    }
    file_.read(static_cast<char*>(data), size);
    if (file_.fail()) {
        return *this;
    }
    // Swapping only after a full read leaves the bytes of a short read as they came; a one-byte
    // value is never reversed.
    if (NeedsSwap(size)) {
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
        file_.write(static_cast<const char*>(data), size);
        return *this;
    }
    // The caller's bytes are reversed in a copy: a local array for up to 16 bytes, a heap vector
    // for more. In big-endian mode, bytes held as 44 33 22 11 go out as 11 22 33 44.
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned char local[16];
    if (static_cast<size_t>(size) <= sizeof(local)) {
        std::reverse_copy(bytes, bytes + size, local);
        file_.write(reinterpret_cast<const char*>(local), size);
    } else {
        std::vector<unsigned char> copy(bytes, bytes + size);
        std::reverse(copy.begin(), copy.end());
        file_.write(reinterpret_cast<const char*>(copy.data()), size);
    }
    return *this;
}

// Raw transfers go straight to the stream buffer: they are the block-wise hot path of
// every conversion, and the buffer's own calls spare the per-call stream bookkeeping.
// A short transfer sets the same sticky state bits the stream's read and write would.
CBinaryFileStream& CBinaryFileStream::ReadRaw(void* data, std::streamsize size) {
    if (size <= 0) {
        return *this;
    }
    if (file_.fail()) {
        return *this;
    }
    // sgetn leaves the stream state alone, so a short count is turned into fail and eof here, as
    // the stream's own read would do at end of file.
    if (file_.rdbuf()->sgetn(static_cast<char*>(data), size) != size) {
        file_.setstate(std::ios_base::failbit | std::ios_base::eofbit);
    }
    return *this;
}

CBinaryFileStream& CBinaryFileStream::WriteRaw(const void* data, std::streamsize size) {
    if (size <= 0) {
        return *this;
    }
    if (file_.fail()) {
        return *this;
    }
    // badbit also makes fail() true, so every later operation is skipped.
    if (file_.rdbuf()->sputn(static_cast<const char*>(data), size) != size) {
        file_.setstate(std::ios_base::badbit);
    }
    return *this;
}

bool CBinaryFileStream::ExtendTo(uint64_t size) {
    const std::streamoff remembered = file_.tellp();
    file_.seekp(0, std::ios_base::end);
    const std::streamoff length = file_.tellp();
    if (file_.fail()) {
        return false;
    }
    if (static_cast<uint64_t>(length) >= size) {
        file_.seekp(remembered);
        return true;
    }
    // One byte written at size - 1 sets the length: a 100-byte file extended to 4096 gets 0xFF as
    // its byte at offset 4095.
    const char last = static_cast<char>(0xFF);
    file_.seekp(static_cast<std::streamoff>(size - 1));
    file_.write(&last, 1);
    file_.seekp(remembered);
    return !file_.fail();
}

CBinaryFileStream& CBinaryFileStream::seekg(std::streamoff off, std::ios_base::seekdir dir) {
    if (!file_.fail()) {
        file_.seekg(off, dir);
    }
    return *this;
}

CBinaryFileStream& CBinaryFileStream::seekp(std::streamoff off, std::ios_base::seekdir dir) {
    if (!file_.fail()) {
        file_.seekp(off, dir);
    }
    return *this;
}

std::streamoff CBinaryFileStream::tellg() { return file_.fail() ? -1 : static_cast<std::streamoff>(file_.tellg()); }

std::streamoff CBinaryFileStream::tellp() { return file_.fail() ? -1 : static_cast<std::streamoff>(file_.tellp()); }

}  // namespace ZQLib
