#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wavefile/ContainerChunk.h"

namespace ZQLib::ZQ {

// The chunks of a RIFF WAVE file that this library reads and writes.
class CRiffWaveFileChunks {
public:
    static constexpr const char* kRiffId = "RIFF";
    static constexpr const char* kWaveFormType = "WAVE";
    static constexpr const char* kFormatId = "fmt ";
    static constexpr const char* kDataId = "data";

    // The root: "RIFF" with form type "WAVE".
    class CRiffWaveChunk : public CContainerChunk {
    public:
        CRiffWaveChunk();
        std::unique_ptr<CChunk> CreateChild(const std::string& childId) const override;
    };

    // "fmt ": the sample format, 16 or 18 bytes as read, always 18 as written.
    class CFormatChunk : public CChunk {
    public:
        static constexpr const char* kChunkId = kFormatId;
        static constexpr uint16_t kPcmFormatTag = 1;

        CFormatChunk();
        // Reads 16 bytes when the chunk has exactly 16, else 18 (with the extra size).
        bool ReadBody(CBinaryFileStream& stream) override;
        bool WriteBody(CBinaryFileStream& stream) override;

        uint16_t formatTag = 0;
        uint16_t channels = 0;
        uint32_t sampleRate = 0;
        uint32_t byteRate = 0;
        uint16_t blockAlign = 0;
        uint16_t bitsPerSample = 0;
        uint16_t extraSize = 0;
    };

    // "data": the samples, which are skipped over, never loaded.
    class CDataChunk : public CChunk {
    public:
        static constexpr const char* kChunkId = kDataId;
        static constexpr uint32_t kFirstSampleOffset = 8;

        CDataChunk();
        bool ReadBody(CBinaryFileStream& stream) override;
        // Moves the put position over the samples without writing them.
        bool WriteBody(CBinaryFileStream& stream) override;

        uint32_t sampleWords = 0;  // 16-bit values in the chunk, all channels together
    };
};

}  // namespace ZQLib::ZQ
