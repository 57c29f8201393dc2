#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wavefile/ContainerChunk.h"

namespace ZQLib::ZQ {

// The chunks of an AIFF file that this library reads and writes.
class CFormAiffFileChunks {
public:
    static constexpr const char* kFormId = "FORM";
    static constexpr const char* kAiffFormType = "AIFF";
    static constexpr const char* kCommonId = "COMM";
    static constexpr const char* kSoundDataId = "SSND";

    // The root: "FORM" with form type "AIFF".
    class CFormAiffChunk : public CContainerChunk {
    public:
        CFormAiffChunk();
        std::unique_ptr<CChunk> CreateChild(const std::string& childId) const override;
    };

    // "COMM": channels, frames, sample size and the sample rate as an 80-bit extended
    // number; 18 bytes are read (longer chunks are skipped behind them) and written.
    class CCommonChunk : public CChunk {
    public:
        static constexpr const char* kChunkId = kCommonId;

        CCommonChunk();
        bool ReadBody(CBinaryFileStream& stream) override;
        bool WriteBody(CBinaryFileStream& stream) override;

        int16_t channels = 0;  // signed in the file format
        uint32_t sampleFrames = 0;
        uint16_t sampleSize = 0;
        double sampleRate = 0.0;
    };

    // "SSND": offset and block size fields, then the samples, which are skipped over,
    // never loaded. A chunk too small for its two fields holds no samples.
    class CSoundDataChunk : public CChunk {
    public:
        static constexpr const char* kChunkId = kSoundDataId;
        static constexpr uint32_t kFirstSampleOffset = 16;
        static constexpr int32_t kFieldBytes = 8;

        CSoundDataChunk();
        bool ReadBody(CBinaryFileStream& stream) override;
        // Writes the two fields and moves the put position over the samples.
        bool WriteBody(CBinaryFileStream& stream) override;

        uint32_t offset = 0;
        uint32_t blockSize = 0;
        uint32_t sampleWords = 0;  // 16-bit values behind the fields, not stored in the file
    };
};

}  // namespace ZQLib::ZQ
