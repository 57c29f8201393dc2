#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "base/BinaryFileStream.h"

namespace ZQLib {

// One chunk of an IFF-style file (RIFF or FORM): a four-character identifier, a 32-bit
// size in the stream's byte order, the data, and a pad byte 0xFF behind odd-sized data.
// Subclasses give the body; Read and Write handle the header around it.
class CChunk {
public:
    // Identifier, size and file position of one chunk. Sizes and positions are signed
    // 32-bit as in the file; a negative value marks a header that must be refused.
    class CHeader {
    public:
        CHeader() = default;
        explicit CHeader(std::string chunkId) : id(std::move(chunkId)) {}
        virtual ~CHeader() = default;
        CHeader(const CHeader&) = default;
        CHeader& operator=(const CHeader&) = default;

        // Reads id and size at the get position; dataPos becomes the position behind
        // them. A position that does not fit 32 bits is stored as -1.
        bool Read(CBinaryFileStream& stream);
        // Writes id and the current size at the put position; dataPos becomes the
        // position behind them. Fails for a position beyond 32 bits.
        bool Write(CBinaryFileStream& stream);
        // After the body: measures it by the put position, patches the size field and
        // appends the pad byte when the size is odd.
        bool Finish(CBinaryFileStream& stream);
        // Seeks the get position behind the data and its pad byte.
        bool Skip(CBinaryFileStream& stream) const;

        // Writes four raw characters; also used for form types.
        static bool WriteId(CBinaryFileStream& stream, const std::string& fourCharacters);
        // Reads four raw bytes; the text ends at the first zero byte.
        static bool ReadId(CBinaryFileStream& stream, std::string& fourCharacters);

        // Offset of the first byte behind the data, pad byte not counted.
        int64_t DataEnd() const { return int64_t{dataPos} + size; }
        bool IsValid() const { return size >= 0 && dataPos >= 0; }

        std::string id;
        int32_t size = 0;
        int32_t dataPos = 0;
    };

    static constexpr uint8_t kPadByte = 0xFF;

    explicit CChunk(const std::string& chunkId);
    virtual ~CChunk();
    CChunk(const CChunk&) = delete;
    CChunk& operator=(const CChunk&) = delete;

    // Reads the header (which must carry this chunk's identifier) and then the body.
    virtual bool Read(CBinaryFileStream& stream);
    // Writes the header, the body, and patches the size to what the body took.
    virtual bool Write(CBinaryFileStream& stream);
    virtual bool ReadBody(CBinaryFileStream& stream) = 0;
    virtual bool WriteBody(CBinaryFileStream& stream) = 0;

    // Reads a header at the get position and takes it over when it is valid and has
    // this chunk's identifier.
    bool ReadHeader(CBinaryFileStream& stream);

    const CHeader& GetHeader() const { return *header_; }
    const std::string& GetId() const { return header_->id; }
    int32_t GetSize() const { return header_->size; }
    int32_t GetDataPos() const { return header_->dataPos; }

private:
    std::unique_ptr<CHeader> header_;
};

}  // namespace ZQLib
