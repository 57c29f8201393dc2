/*
 * Creates the reader and writer for a wave file type: RIFF or AIFF objects. Unknown or any other
 * value gives null, which Load treats as an unreadable type.
 */
#include "wavefile/FormAiffFile.h"
#include "wavefile/IWaveFile.h"
#include "wavefile/RiffWaveFile.h"

namespace ZQLib::ZQ {

std::unique_ptr<IWaveFile> CreateWaveFile(EWaveFileType type) {
    switch (type) {
    case EWaveFileType::Riff:
        return std::make_unique<CRiffWaveFile>();
    case EWaveFileType::Aiff:
        return std::make_unique<CFormAiffFile>();
    default:
        return nullptr;
    }
}

}  // namespace ZQLib::ZQ
