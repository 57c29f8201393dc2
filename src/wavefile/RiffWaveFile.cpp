/*
 * Reads and writes the header of 16-bit PCM RIFF WAVE files on top of the generic IFF wave-file
 * base. ReadFormat takes the first format and data chunks from ReadFirstChunks, refuses anything
 * but PCM with 16 bits per sample, and derives the frame count from the data chunk's 16-bit words.
 * WriteHeader builds a RIFF root holding a format chunk and then a data chunk, and writes it to
 * the stream. The data chunk only moves the put position past the sample area, so the samples
 * themselves are written separately.
 */
#include "wavefile/RiffWaveFile.h"

#include <limits>
#include <memory>
#include <string>

namespace ZQLib::ZQ {

namespace {

constexpr uint16_t kBitsPerSample = 16;
constexpr uint16_t kBytesPerSample = 2;

}  // namespace

// RIFF stores every value little-endian, so the base is given that byte order for all stream reads
// and writes.
CRiffWaveFile::CRiffWaveFile() : CIffWaveFile(LittleEndian) {}

CRiffWaveFile::~CRiffWaveFile() = default;

bool CRiffWaveFile::ReadFormat(CWaveFileInfo* info) {
    if (info == nullptr) {
        return false;
    }
    std::unique_ptr<CFormatChunk> format;
    std::unique_ptr<CDataChunk> data;
    // Both chunks are dereferenced below, so this relies on ReadFirstChunks filling both whenever
    // it returns true.
    if (!ReadFirstChunks(format, data)) {
        return false;
    }
    if (format->formatTag != CFormatChunk::kPcmFormatTag) {
        return Refuse("format tag " + std::to_string(format->formatTag) + " is not PCM");
    }
    if (format->bitsPerSample != kBitsPerSample) {
        return Refuse(std::to_string(format->bitsPerSample) + "-bit samples");
    }
    info->channels = format->channels;
    info->sampleRate = format->sampleRate;
    // Integer division drops a trailing partial frame: 6001 words over 2 channels give 3000
    // frames. A channel count of 0 avoids dividing by zero.
    info->frameCount = format->channels != 0 ? data->sampleWords / format->channels : 0;
    return true;
}

bool CRiffWaveFile::WriteHeader(const CWaveFileInfo* info) {
    if (info == nullptr) {
        return false;
    }
    // The product is taken in 64 bits, so channels times frames cannot wrap before the size check
    // below.
    const uint64_t sampleWords = uint64_t{info->channels} * info->frameCount;
    // The RIFF size leaves out the 8-byte "RIFF" id and size field. For example, 2 channels of
    // 1000 frames are 2000 words, giving 46 - 8 + 4000 = 4038.
    const uint64_t riffSize = kHeaderSize - 8 + sampleWords * kBytesPerSample;
    if (riffSize > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return Refuse("too many samples for one file");  // sizes beyond 31 bits would not be read back
    }

    auto format = std::make_unique<CFormatChunk>();
    format->formatTag = CFormatChunk::kPcmFormatTag;
    format->channels = info->channels;
    format->sampleRate = info->sampleRate;
    format->byteRate = uint32_t{info->channels} * info->sampleRate * kBytesPerSample;
    // One frame of every channel: 2 channels give 4 bytes.
    format->blockAlign = static_cast<uint16_t>(info->channels * kBytesPerSample);
    format->bitsPerSample = kBitsPerSample;
    format->extraSize = 0;

    auto data = std::make_unique<CDataChunk>();
    // Fits in 32 bits because riffSize passed the check above.
    data->sampleWords = static_cast<uint32_t>(sampleWords);

    CRiffWaveChunk root;
    // The format chunk goes before the data chunk. With the 12-byte root header, 8 + 18 bytes of
    // format chunk and the 8-byte data chunk header, this gives the 46-byte header.
    root.AddChild(std::move(format));
    root.AddChild(std::move(data));
    const bool written = root.Write(Stream());
    // A true result from the chunk write is not enough; the stream must also not have failed.
    return written && !Stream().fail();
}

}  // namespace ZQLib::ZQ
