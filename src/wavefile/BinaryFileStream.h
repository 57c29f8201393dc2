#pragma once

#include <cstdint>
#include <fstream>
#include <ios>
#include <string>

namespace ZQLib {

// Byte order of the multi-byte values passed to CBinaryFileStream::Read and Write.
// Only LittleEndian (1) is tested for; any other value means big-endian.
enum EByteOrder : uint32_t {
    BigEndian = 0,
    LittleEndian = 1,
};

// A binary file stream that converts multi-byte values between the file's byte order
// and the machine's, keeps a sticky error state (a failed operation makes every later
// one a no-op until clear() is called), and pushes written data to the device on Close.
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
    void Open(const std::string& name, int32_t mode);
    bool IsOpen() const { return file_.is_open(); }
    const std::string& GetFileName() const { return fileName_; }
    int32_t GetOpenMode() const { return openMode_; }

    // Closes the file; when it was open for output, its data is pushed to the device
    // (failures of that push are ignored). True unless the stream is in a failed state.
    bool Close();

    // Reads `size` bytes. A value of 2 or more bytes is reversed as a whole unless the
    // byte order is little-endian; a failed read leaves the bytes as read, unswapped.
    CBinaryFileStream& Read(void* data, int32_t size);
    // Writes `size` bytes, reversed as a whole unless little-endian; `data` is not changed.
    CBinaryFileStream& Write(const void* data, int32_t size);
    // Raw transfers: bytes as they stand, in no byte order (identifiers, bulk data).
    CBinaryFileStream& ReadRaw(void* data, std::streamsize size);
    CBinaryFileStream& WriteRaw(const void* data, std::streamsize size);

    // Makes the file at least `size` bytes long; the new last byte is 0xFF.
    // The put position is restored.
    bool ExtendTo(uint64_t size);

    // Positioning and state: the standard stream's own operations.
    CBinaryFileStream& seekg(std::streamoff off, std::ios_base::seekdir dir = std::ios_base::beg);
    CBinaryFileStream& seekp(std::streamoff off, std::ios_base::seekdir dir = std::ios_base::beg);
    std::streamoff tellg();
    std::streamoff tellp();
    bool good() const { return file_.good(); }
    bool fail() const { return file_.fail(); }
    bool bad() const { return file_.bad(); }
    bool eof() const { return file_.eof(); }
    void clear() { file_.clear(); }
    explicit operator bool() const { return !fail(); }

    // Typed helpers for integers in the stream's byte order.
    template <typename T>
    CBinaryFileStream& ReadValue(T& value) { return Read(&value, static_cast<int32_t>(sizeof(T))); }
    template <typename T>
    CBinaryFileStream& WriteValue(const T& value) { return Write(&value, static_cast<int32_t>(sizeof(T))); }

private:
    bool NeedsSwap(int32_t size) const { return byteOrder_ != LittleEndian && size > 1; }
    static void FlushToDevice(const std::string& name);

    uint32_t byteOrder_;
    std::fstream file_;
    std::string fileName_;
    int32_t openMode_ = 0;
    char buffer_[1 << 16];
};

}  // namespace ZQLib
