#pragma once

#include <cstdint>
#include <string>

#include "base/ResultDetail.h"

namespace ZQLib::ZQ {

// Format of a wave file. Unknown is the type of a description before Load.
enum class EWaveFileType : int32_t {
    Riff = 0,  // RIFF WAVE, little-endian
    Aiff = 1,  // FORM AIFF, big-endian
    Unknown = 2,
};

// A plain description of a wave file: what ReadFormat fills in and WriteHeader uses.
struct CWaveFileInfo {
    explicit CWaveFileInfo(std::string name = {}, EWaveFileType fileType = EWaveFileType::Unknown);

    // Identifies the type of the named file by its first four bytes ("RIFF" or "FORM")
    // and reads its format. On failure the description is left as it was, and `failure`,
    // when given, names the file and says why ("no 'data' chunk", "24-bit samples",
    // "No such file or directory").
    bool Load(CResultDetail* failure = nullptr);

    std::string fileName;
    EWaveFileType type;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t frameCount = 0;
};

}  // namespace ZQLib::ZQ
