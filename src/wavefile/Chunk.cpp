/*
 * Reads and writes the header of an IFF-style chunk around a body that subclasses supply. A read
 * takes the id and size and records where the body starts. The header is taken over only when it
 * is valid and carries the expected id. A write puts a provisional size, lets the body follow,
 * then measures the body, patches the size field and pads an odd-sized body.
 */
#include "wavefile/Chunk.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ZQLib {

namespace {

constexpr int32_t kIdLength = 4;
constexpr int32_t kSizeFieldLength = 4;

// A stream position as a chunk header stores it: -1 when it does not fit 32 bits.
int32_t ToChunkPosition(std::streamoff position) {
    // Positions are signed 32-bit, so offsets beyond 2^31 - 1 become -1, which IsValid and Write
    // refuse.
    if (position < 0 || position > std::numeric_limits<int32_t>::max()) {
        return -1;
    }
    return static_cast<int32_t>(position);
}

}  // namespace

bool CChunk::CHeader::ReadId(CBinaryFileStream& stream, std::string& fourCharacters) {
    // The extra zero byte ends the text when all four bytes are set; otherwise strnlen stops at
    // the first zero, so "ab" followed by two zero bytes reads as "ab".
    char raw[kIdLength + 1] = {};
    stream.ReadRaw(raw, kIdLength);
    if (stream.fail()) {
        return false;
    }
    fourCharacters.assign(raw, ::strnlen(raw, kIdLength));
    return true;
}

bool CChunk::CHeader::WriteId(CBinaryFileStream& stream, const std::string& fourCharacters) {
    char raw[kIdLength] = {};
    // A shorter identifier is padded with zero bytes, and a longer one is cut to four characters.
    std::memcpy(raw, fourCharacters.data(), std::min<size_t>(fourCharacters.size(), kIdLength));
    stream.WriteRaw(raw, kIdLength);
    return !stream.fail();
}

bool CChunk::CHeader::Read(CBinaryFileStream& stream) {
    if (!ReadId(stream, id)) {
        return false;
    }
    stream.ReadValue(size);
    dataPos = ToChunkPosition(stream.tellg());
    return !stream.fail();
}

bool CChunk::CHeader::Write(CBinaryFileStream& stream) {
    if (!WriteId(stream, id)) {
        return false;
    }
    stream.WriteValue(size);
    dataPos = ToChunkPosition(stream.tellp());
    return !stream.fail() && dataPos >= 0;
}

bool CChunk::CHeader::Finish(CBinaryFileStream& stream) {
    const std::streamoff end = stream.tellp();
    if (stream.fail() || dataPos < 0) {
        return false;
    }
    // With the body at 12 and the put position at 25, the size becomes 13, the field at 8 is
    // rewritten, and a pad byte goes to 25, so the next chunk starts at 26.
    const std::streamoff measured = end - dataPos;
    if (measured < 0 || measured > std::numeric_limits<int32_t>::max()) {
        return false;  // a body of this length cannot be described by the size field
    }
    size = static_cast<int32_t>(measured);
    stream.seekp(dataPos - kSizeFieldLength);
    stream.WriteValue(size);
    stream.seekp(end);
    if (size % 2 != 0) {
        const uint8_t pad = kPadByte;
        stream.WriteRaw(&pad, 1);
    }
    return !stream.fail();
}

bool CChunk::CHeader::Skip(CBinaryFileStream& stream) const {
    if (!IsValid()) {
        return false;
    }
    // For that chunk the get position moves to 12 + 13 + 1 = 26, matching what Finish wrote.
    stream.seekg(DataEnd() + (size % 2));
    return !stream.fail();
}

CChunk::CChunk(const std::string& chunkId) : header_(std::make_unique<CHeader>(chunkId)) {}

CChunk::~CChunk() = default;

bool CChunk::ReadHeader(CBinaryFileStream& stream) {
    // Reading into a copy keeps this chunk's header unchanged when the one in the file is refused,
    // though the stream has moved past it.
    CHeader candidate;
    if (!candidate.Read(stream)) {
        return false;
    }
    if (!candidate.IsValid() || candidate.id != header_->id) {
        return false;
    }
    *header_ = candidate;
    return true;
}

bool CChunk::Read(CBinaryFileStream& stream) { return ReadHeader(stream) && ReadBody(stream); }

bool CChunk::Write(CBinaryFileStream& stream) {
    // Finish runs only after both the header and the body succeeded, so a failed body leaves the
    // provisional size in the file.
    return header_->Write(stream) && WriteBody(stream) && header_->Finish(stream);
}

}  // namespace ZQLib
