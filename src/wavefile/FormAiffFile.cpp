/*
 * Reads and writes the header of a 16-bit AIFF file. ReadFormat gets the first COMM and SSND
 * chunks through ReadFirstChunks and derives the channel count, rate and frame count from them.
 * WriteHeader fills a fresh COMM and SSND, places them in a FORM/AIFF root and writes it at the
 * put position; the SSND body only moves past the sample bytes.
 */
#include "wavefile/FormAiffFile.h"

#include <limits>
#include <memory>
#include <string>

#include "wavefile/ExtendedFloat.h"

namespace ZQLib::ZQ {

namespace {

constexpr uint16_t kBitsPerSample = 16;
constexpr uint16_t kBytesPerSample = 2;

}  // namespace

CFormAiffFile::CFormAiffFile() : CIffWaveFile(BigEndian) {}

CFormAiffFile::~CFormAiffFile() = default;

bool CFormAiffFile::ReadFormat(CWaveFileInfo* info) {
    if (info == nullptr) {
        return false;
    }
    std::unique_ptr<CCommonChunk> common;
    std::unique_ptr<CSoundDataChunk> soundData;
    if (!ReadFirstChunks(common, soundData)) {
        return false;
    }
    if (common->sampleSize != kBitsPerSample) {
        return Refuse(std::to_string(common->sampleSize) + "-bit samples");
    }
    // The channel count is signed in the file; widened, it divides as unsigned.
    const auto divisor = static_cast<uint32_t>(int32_t{common->channels});
    info->channels = static_cast<uint16_t>(common->channels);
    info->sampleRate = SampleRateFromDouble(common->sampleRate);
    // sampleWords counts 16-bit values, so 1000 words over 2 channels give 500 frames; a remainder
    // is dropped.
    info->frameCount = divisor != 0 ? soundData->sampleWords / divisor : 0;
    return true;
}

bool CFormAiffFile::WriteHeader(const CWaveFileInfo* info) {
    if (info == nullptr) {
        return false;
    }
    const uint64_t sampleWords = uint64_t{info->channels} * info->frameCount;
    // Everything after the 8-byte FORM header: 46 header bytes plus 2 per sample, e.g. 2 channels
    // of 100 frames give 446.
    const uint64_t formSize = kHeaderSize - 8 + sampleWords * kBytesPerSample;
    if (formSize > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return Refuse("too many samples for one file");  // sizes beyond 31 bits would not be read back
    }

    auto common = std::make_unique<CCommonChunk>();
    common->channels = static_cast<int16_t>(info->channels);
    common->sampleFrames = info->frameCount;
    common->sampleSize = kBitsPerSample;
    common->sampleRate = static_cast<double>(info->sampleRate);

    auto soundData = std::make_unique<CSoundDataChunk>();
    // The size check above keeps sampleWords below 2^30, so it fits 32 bits.
    soundData->sampleWords = static_cast<uint32_t>(sampleWords);

    CFormAiffChunk root;
    root.AddChild(std::move(common));
    root.AddChild(std::move(soundData));
    const bool written = root.Write(Stream());
    return written && !Stream().fail();
}

}  // namespace ZQLib::ZQ
