#pragma once

#include <cstdint>

#include "wavefile/FormAiffFileChunks.h"
#include "wavefile/IffWaveFile.h"

namespace ZQLib::ZQ {

// A 16-bit AIFF file, big-endian. Reads the format of any such file and writes the
// canonical 54-byte header ("FORM", "AIFF", an 18-byte "COMM", "SSND" with offset and
// block size 0). Samples start right behind the block size field; the offset field is
// not applied.
class CFormAiffFile : public CIffWaveFile<CFormAiffFileChunks::CFormAiffChunk, CFormAiffFileChunks::CSoundDataChunk>,
                      public CFormAiffFileChunks {
public:
    static constexpr uint32_t kHeaderSize = 54;

    CFormAiffFile();
    ~CFormAiffFile() override;

    // Reads the first "COMM" and the first "SSND" chunk, in any order among other
    // chunks. Refuses a sample size other than 16. The frame count comes from the size
    // of the sound data; a channel count of 0 is reported with a frame count of 0.
    bool ReadFormat(CWaveFileInfo* info) override;
    bool WriteHeader(const CWaveFileInfo* info) override;
    uint32_t GetHeaderSize() const override { return kHeaderSize; }
};

}  // namespace ZQLib::ZQ
