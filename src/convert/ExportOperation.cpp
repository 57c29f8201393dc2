// The export operation of the card volume: one cell, or a stereo pair of cells, of the
// current song into one wave file.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "cardfs/CardVolume.h"
#include "cardfs/SongLock.h"
#include "cardfs/TakeDataFile.h"
#include "convert/ChannelBlock.h"
#include "convert/ProgressUI.h"
#include "convert/TrackReader.h"
#include "wavefile/BinaryFileStream.h"
#include "wavefile/IWaveFile.h"

namespace ZQLib::ZQ {

namespace {

// The most samples (all channels together) one wave file takes.
constexpr uint64_t kMaxExportSamples = 1073741797;  // 0x3FFFFFE5

// Closes and removes the output file unless the export kept it.
class COutputFileGuard {
public:
    COutputFileGuard(std::string path, std::unique_ptr<IWaveFile>& file) : path_(std::move(path)), file_(file) {}
    ~COutputFileGuard() {
        if (!kept_) {
            file_.reset();
            ::unlink(path_.c_str());
        }
    }
    void Keep() { kept_ = true; }

private:
    std::string path_;
    std::unique_ptr<IWaveFile>& file_;
    bool kept_ = false;
};

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Writes the complete header of a file whose samples are already there.
bool RewriteHeader(const CWaveFileInfo& info) {
    std::unique_ptr<IWaveFile> file = CreateWaveFile(info.type);
    if (!file || !file->Open(info.fileName, CBinaryFileStream::ModeUpdate)) {
        return false;
    }
    const bool written = file->WriteHeader(&info);
    return file->Close() && written;
}

}  // namespace

void CCardVolume::PrepareExport(uint8_t cellA, uint8_t cellB, bool stereo) {
    uint32_t end = 0;
    if (song) {
        end = song->CellExtent(cellA).last;
        if (stereo) {
            end = std::max(end, song->CellExtent(cellB).last);
        }
    }
    range = std::make_unique<CBlockRange>(CBlockRange{0, end});
}

uint64_t CCardVolume::GetExportSize(EWaveFileType type, uint32_t channels) const {
    std::unique_ptr<IWaveFile> file = CreateWaveFile(type);
    if (!file || !range) {
        return 0;
    }
    return file->GetFileSize(range.get(), channels);
}

bool CCardVolume::Export(uint8_t cellA, uint8_t cellB, bool stereo) {
    lastNote.Clear();
    const EResultCode check = Validate();
    if (check != Ok && check != CardWriteError) {
        return Fail(check);
    }
    if (!song || !range || !waveFile) {
        return Fail(TrackReadError);
    }
    const uint8_t width = BitsPerSample(song->info);
    const uint32_t rate = SampleRate(song->info);
    if (width == 0 || rate == 0) {
        return Fail(TrackReadError);  // a song of unknown format cannot be decoded
    }
    const uint32_t channels = stereo ? 2 : 1;
    const uint64_t frames = uint64_t{range->Length()} * 16;
    if (frames > kMaxExportSamples / channels) {
        return Fail(TrackDataTooLarge);
    }
    uint64_t freeBytes = 0;
    if (GetFreeSpace(DirectoryOf(waveFile->fileName), freeBytes) &&
        freeBytes < GetExportSize(waveFile->type, channels)) {
        return Fail(NoFreeSpace);
    }
    waveFile->channels = static_cast<uint16_t>(channels);
    waveFile->sampleRate = rate;
    waveFile->frameCount = static_cast<uint32_t>(frames);

    // Held to the end: no import changes the song while it is read.
    CSongLock lock;
    if (!LockSong(lock, *song, CSongLock::EMode::Shared, CardReadError)) {
        return false;
    }
    CTakeDataFile takeData;
    if (!takeData.OpenForReading(*song)) {
        return Fail(CardReadError);
    }

    // Channel 1 plays cell A, channel 2 cell B.
    std::array<CChannelBlock, 2> blocks = {CChannelBlock(width), CChannelBlock(width)};
    CChannelBlockList channelList = {&blocks[0]};
    CTrackReader readerA(*song, takeData.Stream(), cellA, *range);
    std::unique_ptr<CTrackReader> readerB;
    if (stereo) {
        channelList.push_back(&blocks[1]);
        readerB = std::make_unique<CTrackReader>(*song, takeData.Stream(), cellB, *range);
    }

    std::unique_ptr<IWaveFile> output = CreateWaveFile(waveFile->type);
    if (!output || !output->Open(waveFile->fileName, CBinaryFileStream::ModeCreate)) {
        return Fail(WaveWriteError);
    }
    // From here on every way out but success and cancel removes the output.
    COutputFileGuard guard(waveFile->fileName, output);
    if (!output->SeekToData(0)) {
        return Fail(WaveWriteError);
    }

    if (progress) {
        progress->SetRange(*range);
    }
    for (uint32_t position = range->first; position < range->last; ++position) {
        if (progress && !progress->SetPosition(position)) {
            // Cancelled: keep a valid file of the frames written so far.
            takeData.Close();
            const bool closed = output->Close();
            waveFile->frameCount = (position - range->first) * 16;
            if (!closed || !RewriteHeader(*waveFile)) {
                return Fail(WaveWriteError);
            }
            guard.Keep();
            return Succeed();
        }
        if (!readerA.ReadBlock(blocks[0]) || (readerB && !readerB->ReadBlock(blocks[1]))) {
            return Fail(TrackReadError);
        }
        if (!output->WriteSamples(&channelList)) {
            return Fail(WaveWriteError);
        }
    }

    takeData.Close();
    if (!output->Close() || !RewriteHeader(*waveFile)) {
        return Fail(WaveWriteError);
    }
    guard.Keep();
    return Succeed();
}

}  // namespace ZQLib::ZQ
