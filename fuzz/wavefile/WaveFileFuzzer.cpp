// Feeds arbitrary bytes to the wave file library as a file: Load, then the import's way
// of reading (Open, SeekToData, ReadSamples in blocks of 16 frames). Whatever Load
// accepts must also survive a header round trip: WriteHeader of the same description
// and Load again give the same format back.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/BinaryFileStream.h"
#include "base/ChannelBlock.h"
#include "wavefile/IWaveFile.h"
#include "wavefile/WaveFileInfo.h"

namespace {

using ZQLib::CBinaryFileStream;
using ZQLib::ZQ::CChannelBlock;
using ZQLib::ZQ::CChannelBlockList;
using ZQLib::ZQ::CreateWaveFile;
using ZQLib::ZQ::CWaveFileInfo;
using ZQLib::ZQ::EWaveFileType;
using ZQLib::ZQ::IWaveFile;

// A file in memory, reachable by name.
class MemoryFile {
public:
    explicit MemoryFile(const char* name) : fd_(::memfd_create(name, 0)) {
        if (fd_ < 0) {
            std::abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    void Fill(const uint8_t* data, size_t size) const {
        if (::ftruncate(fd_, 0) != 0 || (size > 0 && ::pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size))) {
            std::abort();
        }
    }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

void ReadLikeTheImport(const CWaveFileInfo& info, size_t inputSize) {
    std::unique_ptr<IWaveFile> file = CreateWaveFile(info.type);
    if (!file || !file->Open(info.fileName, CBinaryFileStream::ModeRead) || !file->SeekToData(0)) {
        return;
    }
    std::vector<CChannelBlock> blocks(std::min<size_t>(info.channels, 8));
    CChannelBlockList list(info.channels, nullptr);
    for (size_t c = 0; c < blocks.size(); ++c) {
        list[c] = &blocks[c];
    }
    // A file cannot hold more frames than half its bytes; stop there even if it claims more.
    const uint64_t frames = std::min<uint64_t>(info.frameCount, inputSize / 2 + 16);
    for (uint64_t done = 0; done < frames; done += CChannelBlock::kFrameCount) {
        const auto count = static_cast<uint16_t>(std::min<uint64_t>(CChannelBlock::kFrameCount, frames - done));
        if (!file->ReadSamples(&list, count)) {
            break;
        }
    }
    file->Close();
}

void CheckHeaderRoundTrip(const CWaveFileInfo& info, const MemoryFile& scratch) {
    if (info.channels == 0 || (info.type == EWaveFileType::Aiff && info.channels > 0x7FFF)) {
        return;  // no frame count to give back; AIFF channel counts are signed
    }
    scratch.Fill(nullptr, 0);
    CWaveFileInfo written = info;
    written.fileName = scratch.path();
    {
        std::unique_ptr<IWaveFile> file = CreateWaveFile(info.type);
        if (!file->Open(written.fileName, CBinaryFileStream::ModeUpdate) || !file->WriteHeader(&written)) {
            return;  // sizes beyond 31 bits are refused
        }
        if (!file->Close()) {
            std::abort();
        }
    }
    CWaveFileInfo reread(written.fileName, EWaveFileType::Unknown);
    if (!reread.Load() || reread.type != written.type || reread.channels != written.channels ||
        reread.sampleRate != written.sampleRate || reread.frameCount != written.frameCount) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MemoryFile input("wave-input");
    static const MemoryFile scratch("wave-header");
    input.Fill(data, size);
    CWaveFileInfo info(input.path(), EWaveFileType::Unknown);
    if (!info.Load()) {
        return 0;
    }
    ReadLikeTheImport(info, size);
    CheckHeaderRoundTrip(info, scratch);
    return 0;
}
