#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <ios>
#include <memory>
#include <string>

namespace ZQLib {

static_assert(std::endian::native == std::endian::little, "the byte-order conversions assume a little-endian machine");

// Byte order of the multi-byte values passed to CBinaryFileStream::Read and Write.
// Only LittleEndian (1) is tested for; any other value means big-endian.
enum EByteOrder : uint32_t {
    BigEndian = 0,
    LittleEndian = 1,
};

// A buffered binary file with one position for reading and writing, that converts
// multi-byte values between the file's byte order and the machine's, keeps a sticky
// error state as the standard streams do (after a failed operation every later read,
// write and seek does nothing until clear()), and pushes written data to the device
// when it is closed. A push that fails is a failure like any other: the data may not
// be on the device.
//
// Small raw transfers that fit the buffer are inline copies: the conversions move one
// block of 16 frames per call, millions of times.
class CBinaryFileStream {
public:
    // Open modes. Bit 1 means input, bit 2 output.
    enum : int32_t {
        ModeRead = 1,    // existing file, read only
        ModeCreate = 2,  // created, or truncated to length 0
        ModeUpdate = 3,  // existing file, read and write, not truncated
    };

    explicit CBinaryFileStream(uint32_t byteOrder = BigEndian);
    ~CBinaryFileStream();
    CBinaryFileStream(const CBinaryFileStream&) = delete;
    CBinaryFileStream& operator=(const CBinaryFileStream&) = delete;

    void SetByteOrder(uint32_t byteOrder) { byteOrder_ = byteOrder; }
    uint32_t GetByteOrder() const { return byteOrder_; }

    // Opens the file; on failure the fail bit is set. Name and mode are kept either way.
    // Only a regular file is opened: a named pipe or a device is refused without
    // waiting for the other end, as it could keep a read or write waiting for ever.
    void Open(const std::string& name, int32_t mode);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& GetFileName() const { return fileName_; }
    int32_t GetOpenMode() const { return openMode_; }
    // The system's error number of the first failure that set the error state (0 when
    // the failure had none, such as a read past the end; kNotRegularFile when Open
    // refused something that is not a regular file); kept until clear().
    int LastError() const { return error_; }
    // LastError as a text for people: the system's message, "not a regular file", or
    // an empty text.
    std::string LastErrorText() const { return DescribeError(error_); }
    static std::string DescribeError(int error);
    static constexpr int kNotRegularFile = -1;

    // Closes the file; when anything was written to it (or it was created), its data
    // is pushed to the device first. True unless the stream has failed, the push
    // included.
    bool Close();
    // Writes out buffered output and pushes the file's data to the device, keeping the
    // file open: what was written so far is on the device when this returns true.
    bool Sync();

    // Reads `size` bytes. A value of 2 or more bytes is reversed as a whole unless the
    // byte order is little-endian; a failed read leaves the bytes as read, unswapped.
    CBinaryFileStream& Read(void* data, int32_t size);
    // Writes `size` bytes, reversed as a whole unless little-endian; `data` is not changed.
    CBinaryFileStream& Write(const void* data, int32_t size);

    // Raw transfers: bytes as they stand, in no byte order.
    CBinaryFileStream& ReadRaw(void* data, std::streamsize size) {
        if (state_ == 0 && reading_ && size > 0 && static_cast<size_t>(size) <= end_ - cursor_) {
            std::memcpy(data, buffer_.get() + cursor_, static_cast<size_t>(size));
            cursor_ += static_cast<size_t>(size);
            return *this;
        }
        return ReadRawSlow(data, size);
    }
    CBinaryFileStream& WriteRaw(const void* data, std::streamsize size) {
        if (state_ == 0 && !reading_ && writable_ && size > 0 && static_cast<size_t>(size) <= kBufferSize - cursor_) {
            std::memcpy(buffer_.get() + cursor_, data, static_cast<size_t>(size));
            cursor_ += static_cast<size_t>(size);
            return *this;
        }
        return WriteRawSlow(data, size);
    }

    // The same for a size known when compiling: the copy is a few register moves.
    template <size_t kSize>
    CBinaryFileStream& ReadRawFixed(void* data) {
        if (state_ == 0 && reading_ && kSize <= end_ - cursor_) {
            CopyFixed<kSize>(data, buffer_.get() + cursor_);
            cursor_ += kSize;
            return *this;
        }
        return ReadRawSlow(data, kSize);
    }
    template <size_t kSize>
    CBinaryFileStream& WriteRawFixed(const void* data) {
        if (state_ == 0 && !reading_ && writable_ && kSize <= kBufferSize - cursor_) {
            CopyFixed<kSize>(buffer_.get() + cursor_, data);
            cursor_ += kSize;
            return *this;
        }
        return WriteRawSlow(data, kSize);
    }

    // Makes the file at least `size` bytes long; the new last byte is 0xFF. The
    // position is kept.
    bool ExtendTo(uint64_t size);
    // Makes the file exactly `size` bytes long, cutting it or extending it with zeros.
    // The position is kept.
    bool SetLength(uint64_t size);

    // Positioning and state, as the standard streams have them. Reading and writing
    // share one position, so seekg and seekp are the same; a seek clears the end-of-file
    // bit, and tellg/tellp give -1 once the stream has failed.
    CBinaryFileStream& seekg(std::streamoff off, std::ios_base::seekdir dir = std::ios_base::beg) {
        return Seek(off, dir);
    }
    CBinaryFileStream& seekp(std::streamoff off, std::ios_base::seekdir dir = std::ios_base::beg) {
        return Seek(off, dir);
    }
    std::streamoff tellg() const { return fail() ? -1 : Position(); }
    std::streamoff tellp() const { return fail() ? -1 : Position(); }
    bool good() const { return state_ == 0; }
    bool fail() const { return (state_ & (kFailBit | kBadBit)) != 0; }
    bool bad() const { return (state_ & kBadBit) != 0; }
    bool eof() const { return (state_ & kEofBit) != 0; }
    void clear() {
        state_ = 0;
        error_ = 0;
    }
    explicit operator bool() const { return !fail(); }

    // Typed helpers for integers in the stream's byte order.
    template <typename T>
    CBinaryFileStream& ReadValue(T& value) {
        return Read(&value, static_cast<int32_t>(sizeof(T)));
    }
    template <typename T>
    CBinaryFileStream& WriteValue(const T& value) {
        return Write(&value, static_cast<int32_t>(sizeof(T)));
    }

private:
    static constexpr size_t kBufferSize = size_t{1} << 16;
    static constexpr uint8_t kBadBit = 1, kEofBit = 2, kFailBit = 4;

    // Copies in 16-byte pieces: left to itself the compiler turns a 64-byte copy into a
    // string instruction whose start-up costs more than the copy.
    template <size_t kSize>
    static void CopyFixed(void* to, const void* from) {
        static_assert(kSize % 16 == 0, "whole 16-byte pieces");
        for (size_t at = 0; at < kSize; at += 16) {
            std::memcpy(static_cast<unsigned char*>(to) + at, static_cast<const unsigned char*>(from) + at, 16);
        }
    }
    bool NeedsSwap(int32_t size) const { return byteOrder_ != LittleEndian && size > 1; }
    std::streamoff Position() const { return bufferStart_ + static_cast<std::streamoff>(cursor_); }
    CBinaryFileStream& ReadRawSlow(void* data, std::streamsize size);
    CBinaryFileStream& WriteRawSlow(const void* data, std::streamsize size);
    CBinaryFileStream& Seek(std::streamoff off, std::ios_base::seekdir dir);
    // Writes out buffered output, or drops buffered input; the position stays.
    bool Settle();
    void MoveTo(std::streamoff position);
    // Sets `bits` of the error state and keeps `error` when it is the first failure's.
    void SetFailure(uint8_t bits, int error);

    uint32_t byteOrder_;
    int fd_ = -1;
    std::string fileName_;
    int32_t openMode_ = 0;
    uint8_t state_ = 0;
    int error_ = 0;
    // The buffer holds file bytes from bufferStart_ on: input [0, end_) with the
    // position at cursor_, or output [0, cursor_) not yet written.
    std::unique_ptr<unsigned char[]> buffer_;
    std::streamoff bufferStart_ = 0;
    size_t cursor_ = 0;
    size_t end_ = 0;
    bool reading_ = false;
    bool writable_ = false;  // open with the output bit
    bool dirty_ = false;     // changed since it was last pushed to the device
};

// Pushes the entries of `folder` (files created, renamed or removed in it) to the
// device. 0, or the system's error number.
int SyncFolder(const std::string& folder);

}  // namespace ZQLib
