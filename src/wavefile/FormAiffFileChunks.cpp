/*
 * Implements the AIFF chunk classes. The FORM/AIFF root turns a COMM or SSND identifier into a new
 * chunk object, and each chunk reads or writes its own body at the stream's current position.
 */
#include "wavefile/FormAiffFileChunks.h"

#include "wavefile/ExtendedFloat.h"

namespace ZQLib::ZQ {

using CChunks = CFormAiffFileChunks;

CChunks::CFormAiffChunk::CFormAiffChunk() : CContainerChunk(kFormId, kAiffFormType) {}

std::unique_ptr<CChunk> CChunks::CFormAiffChunk::CreateChild(const std::string& childId) const {
    if (childId == kCommonId) {
        return std::make_unique<CCommonChunk>();
    }
    if (childId == kSoundDataId) {
        return std::make_unique<CSoundDataChunk>();
    }
    // Any other identifier gives null, which the container keeps as an unknown child.
    return nullptr;
}

CChunks::CCommonChunk::CCommonChunk() : CChunk(kCommonId) {}

bool CChunks::CCommonChunk::ReadBody(CBinaryFileStream& stream) {
    uint8_t rate[CExtendedFloat::kByteCount] = {};
    // The stream's failure is sticky, so one check after the chain covers all four reads; the rate
    // is then rounded to the nearest double.
    stream.ReadValue(channels).ReadValue(sampleFrames).ReadValue(sampleSize).Read(rate, sizeof(rate));
    if (stream.fail()) {
        return false;
    }
    sampleRate = CExtendedFloat::FromLittleEndianBytes(rate).ToDouble();
    return true;
}

bool CChunks::CCommonChunk::WriteBody(CBinaryFileStream& stream) {
    uint8_t rate[CExtendedFloat::kByteCount] = {};
    CExtendedFloat::FromDouble(sampleRate).ToLittleEndianBytes(rate);
    stream.WriteValue(channels).WriteValue(sampleFrames).WriteValue(sampleSize).Write(rate, sizeof(rate));
    return !stream.fail();
}

CChunks::CSoundDataChunk::CSoundDataChunk() : CChunk(kSoundDataId) {}

bool CChunks::CSoundDataChunk::ReadBody(CBinaryFileStream& stream) {
    if (GetSize() < kFieldBytes) {
        // Too small for its own fields: read nothing beyond the chunk, no samples.
        offset = 0;
        blockSize = 0;
        sampleWords = 0;
        stream.seekg(GetSize(), std::ios_base::cur);
        return !stream.fail();
    }
    stream.ReadValue(offset).ReadValue(blockSize);
    stream.seekg(GetSize() - kFieldBytes, std::ios_base::cur);
    // Each sample word takes 2 bytes, e.g. a 1009-byte chunk leaves 1001 bytes after the fields,
    // which is 500 words; an odd byte is not counted.
    sampleWords = static_cast<uint32_t>(GetSize() - kFieldBytes) / 2;
    return !stream.fail();
}

bool CChunks::CSoundDataChunk::WriteBody(CBinaryFileStream& stream) {
    stream.WriteValue(offset).WriteValue(blockSize);
    // The put position moves over sampleWords * 2 bytes without writing them, e.g. 1000 words
    // advance it 2000 bytes.
    stream.seekp(std::streamoff{sampleWords} * 2, std::ios_base::cur);
    return !stream.fail();
}

}  // namespace ZQLib::ZQ
