#pragma once

#include <memory>
#include <string>

#include "app/Cell.h"
#include "app/Result.h"
#include "codec/BlockEncoder.h"
#include "convert/SampleSource.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQApp {

// An import: a file into a cell or a stereo pair of the loaded song, as one new take
// from the song's start. Channel c of the file feeds the target's cell c; a mono file
// fills both cells of a pair, channels past the target's are dropped.
struct CImportRequest {
    std::string path;
    CCellOrPair cells;
    ZQLib::ZQ::EEncoderQuality quality = ZQLib::ZQ::EEncoderQuality::Standard;
};

// What an import reads: the frames of its file as the card takes them, and their format
// (channels, sampling frequency, frames). A source is read once, from its start.
class IImportSource : public ZQLib::ZQ::ISampleSource {
public:
    virtual const ZQLib::ZQ::CWaveFileInfo& Format() const = 0;
};

// The format of the file an import would read. Only a regular file is opened: a named
// pipe or a device could keep the program waiting for ever. False, with the failure
// (Failed to read wave file., and why), for anything that is no source of an import.
bool ReadImportFormat(const std::string& path, ZQLib::ZQ::CWaveFileInfo& format, CResult& failure);

// The source that reads the file at `path`, or null with the failure.
std::unique_ptr<IImportSource> OpenImportSource(const std::string& path, CResult& failure);

// What the import of a file would give, known before it runs.
struct CImportPreview {
    ZQLib::ZQ::CWaveFileInfo format;  // the file's type, channels, rate and frames
    uint64_t bytes = 0;               // what the import adds to the take data for its cells
};

}  // namespace ZQApp
