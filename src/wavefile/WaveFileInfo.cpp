/*
 * Loads a description of a wave file. ProbeType opens the file and reads its first four-byte id to
 * pick RIFF or AIFF. Load then creates the matching file object, opens it and lets ReadFormat fill
 * a separate copy, which is copied over *this only when every step succeeds. Each failure goes
 * through Refuse, which fills the optional CResultDetail with the file name and a reason.
 */
#include "wavefile/WaveFileInfo.h"

#include <memory>
#include <utility>

#include "base/BinaryFileStream.h"
#include "wavefile/Chunk.h"
#include "wavefile/FormAiffFileChunks.h"
#include "wavefile/IWaveFile.h"
#include "wavefile/RiffWaveFileChunks.h"

namespace ZQLib::ZQ {

namespace {

// The type announced by the first four bytes of the file, or Unknown with the reason.
EWaveFileType ProbeType(const std::string& fileName, std::string& problem) {
    CBinaryFileStream probe;
    probe.Open(fileName, CBinaryFileStream::ModeRead);
    if (probe.fail()) {
        problem = probe.LastErrorText();
        return EWaveFileType::Unknown;
    }
    std::string rootId;
    // A failed id read is either a stream error, whose system text is reported, or a file shorter
    // than four bytes.
    if (!CChunk::CHeader::ReadId(probe, rootId)) {
        if (probe.LastError() != 0) {
            problem = probe.LastErrorText();
        } else {
            // The failure state is cleared first; otherwise the seek would not happen on the
            // failed stream.
            probe.clear();
            probe.seekg(0, std::ios_base::end);
            // A zero length means an empty file; a 3-byte file is "too short".
            problem = probe.tellg() == 0 ? "empty file" : "too short for a wave file";
        }
        return EWaveFileType::Unknown;
    }
    if (rootId == CRiffWaveFileChunks::kRiffId) {
        return EWaveFileType::Riff;
    }
    if (rootId == CFormAiffFileChunks::kFormId) {
        return EWaveFileType::Aiff;
    }
    problem = "not a RIFF WAVE or AIFF file";
    return EWaveFileType::Unknown;
}

// An empty reason becomes "cannot be read", so the detail always says something.
bool Refuse(CResultDetail* failure, const std::string& fileName, std::string problem) {
    if (failure != nullptr) {
        *failure = CResultDetail::Of(fileName, problem.empty() ? "cannot be read" : std::move(problem));
    }
    return false;
}

}  // namespace

CWaveFileInfo::CWaveFileInfo(std::string name, EWaveFileType fileType) : fileName(std::move(name)), type(fileType) {}

bool CWaveFileInfo::Load(CResultDetail* failure) {
    std::string problem;
    // Filling a separate description leaves *this untouched whenever Load fails.
    CWaveFileInfo loaded(fileName, ProbeType(fileName, problem));
    std::unique_ptr<IWaveFile> file = CreateWaveFile(loaded.type);
    // An Unknown type gives no file object; the reason is the one ProbeType set.
    if (!file) {
        return Refuse(failure, fileName, problem);
    }
    // ReadFormat runs only after Open succeeds; either failure reports the file object's own
    // reason.
    if (!file->Open(fileName, CBinaryFileStream::ModeRead) || !file->ReadFormat(&loaded)) {
        return Refuse(failure, fileName, file->GetFailureReason());
    }
    *this = loaded;
    return true;
}

}  // namespace ZQLib::ZQ
