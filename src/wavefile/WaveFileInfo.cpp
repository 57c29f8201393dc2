#include "wavefile/WaveFileInfo.h"

#include <memory>
#include <utility>

#include "wavefile/BinaryFileStream.h"
#include "wavefile/Chunk.h"
#include "wavefile/FormAiffFileChunks.h"
#include "wavefile/IWaveFile.h"
#include "wavefile/RiffWaveFileChunks.h"

namespace ZQLib::ZQ {

namespace {

// The type announced by the first four bytes of the file, or Unknown.
EWaveFileType ProbeType(const std::string& fileName) {
    CBinaryFileStream probe;
    probe.Open(fileName, CBinaryFileStream::ModeRead);
    std::string rootId;
    if (probe.fail() || !CChunk::CHeader::ReadId(probe, rootId)) {
        return EWaveFileType::Unknown;
    }
    if (rootId == CRiffWaveFileChunks::kRiffId) {
        return EWaveFileType::Riff;
    }
    if (rootId == CFormAiffFileChunks::kFormId) {
        return EWaveFileType::Aiff;
    }
    return EWaveFileType::Unknown;
}

}  // namespace

CWaveFileInfo::CWaveFileInfo(std::string name, EWaveFileType fileType) : fileName(std::move(name)), type(fileType) {}

bool CWaveFileInfo::Load() {
    CWaveFileInfo loaded(fileName, ProbeType(fileName));
    std::unique_ptr<IWaveFile> file = CreateWaveFile(loaded.type);
    if (!file) {
        return false;
    }
    if (!file->Open(fileName, CBinaryFileStream::ModeRead) || !file->ReadFormat(&loaded)) {
        return false;
    }
    *this = loaded;
    return true;
}

}  // namespace ZQLib::ZQ
