/*
 * Defines the RIFF WAVE chunks. The root container turns the "fmt " and "data" ids into chunk
 * objects. The format chunk reads and writes its fields in file order. The data chunk records how
 * many 16-bit words it holds and steps over them without touching the bytes.
 */
#include "wavefile/RiffWaveFileChunks.h"

namespace ZQLib::ZQ {

using CChunks = CRiffWaveFileChunks;

CChunks::CRiffWaveChunk::CRiffWaveChunk() : CContainerChunk(kRiffId, kWaveFormType) {}

// Only the format and data ids get a chunk object; any other id yields null.
std::unique_ptr<CChunk> CChunks::CRiffWaveChunk::CreateChild(const std::string& childId) const {
    if (childId == kFormatId) {
        return std::make_unique<CFormatChunk>();
    }
    if (childId == kDataId) {
        return std::make_unique<CDataChunk>();
    }
    return nullptr;
}

CChunks::CFormatChunk::CFormatChunk() : CChunk(kFormatId) {}

bool CChunks::CFormatChunk::ReadBody(CBinaryFileStream& stream) {
    stream.ReadValue(formatTag)
        .ReadValue(channels)
        .ReadValue(sampleRate)
        .ReadValue(byteRate)
        .ReadValue(blockAlign)
        .ReadValue(bitsPerSample);
    // Exactly 16 bytes means the plain PCM layout. Any other size, such as 18 or 40, also reads
    // the 2-byte extraSize, so at most 18 bytes are read here.
    if (GetSize() != 16) {
        stream.ReadValue(extraSize);
    }
    return !stream.fail();
}

bool CChunks::CFormatChunk::WriteBody(CBinaryFileStream& stream) {
    stream.WriteValue(formatTag)
        .WriteValue(channels)
        .WriteValue(sampleRate)
        .WriteValue(byteRate)
        .WriteValue(blockAlign)
        .WriteValue(bitsPerSample)
        .WriteValue(extraSize);
    return !stream.fail();
}

CChunks::CDataChunk::CDataChunk() : CChunk(kDataId) {}

bool CChunks::CDataChunk::ReadBody(CBinaryFileStream& stream) {
    // The samples are skipped, not loaded; GetSize is the size from the chunk's header.
    stream.seekg(GetSize(), std::ios_base::cur);
    // A chunk of 4001 bytes gives 2000 words.
    sampleWords = static_cast<uint32_t>(GetSize()) / 2;  // an odd last byte is no sample
    return !stream.fail();
}

bool CChunks::CDataChunk::WriteBody(CBinaryFileStream& stream) {
    // Widened to streamoff before doubling so large word counts do not wrap. For example, 2000
    // words move the put position 4000 bytes, leaving it at the end of the sample area.
    stream.seekp(std::streamoff{sampleWords} * 2, std::ios_base::cur);
    return !stream.fail();
}

}  // namespace ZQLib::ZQ
