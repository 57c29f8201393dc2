#pragma once

#include <cstdint>

#include "wavefile/IffWaveFile.h"
#include "wavefile/RiffWaveFileChunks.h"

namespace ZQLib::ZQ {

// A 16-bit PCM RIFF WAVE file, little-endian. Reads the format of any such file and
// writes the canonical 46-byte header ("RIFF", "WAVE", an 18-byte "fmt ", "data").
class CRiffWaveFile : public CIffWaveFile<CRiffWaveFileChunks::CRiffWaveChunk, CRiffWaveFileChunks::CDataChunk>,
                      public CRiffWaveFileChunks {
public:
    static constexpr uint32_t kHeaderSize = 46;

    CRiffWaveFile();
    ~CRiffWaveFile() override;

    // Reads the first "fmt " and the first "data" chunk, in any order among other
    // chunks. Refuses anything but format tag 1 with 16 bits per sample. A channel
    // count of 0 is reported with a frame count of 0.
    bool ReadFormat(CWaveFileInfo* info) override;
    bool WriteHeader(const CWaveFileInfo* info) override;
    uint32_t GetHeaderSize() const override { return kHeaderSize; }
};

}  // namespace ZQLib::ZQ
