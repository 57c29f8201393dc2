// The import operation of the card volume: one wave file into the selected cells of
// the current song, as one new take from the song's start.

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cardfs/CardPath.h"
#include "cardfs/CardVolume.h"
#include "cardfs/TakeDataFile.h"
#include "convert/ChannelBlock.h"
#include "convert/ProgressUI.h"
#include "convert/TrackWriter.h"
#include "convert/WaveSource.h"
#include "wavefile/BinaryFileStream.h"

namespace ZQLib::ZQ {

namespace {

// The take event file's bytes as they were, to put back when saving the new table fails
// half-way.
class CEventTableBackup {
public:
    explicit CEventTableBackup(const CSong& song) : path_(ResolveCardPath(song.FolderPath(), {TakeEventFile::kName})) {
        CBinaryFileStream stream;
        stream.Open(path_, CBinaryFileStream::ModeRead);
        stream.seekg(0, std::ios_base::end);
        const std::streamoff length = stream.tellg();
        if (length <= 0) {
            return;
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        stream.seekg(0).ReadRaw(bytes.data(), length);
        if (stream.good()) {
            bytes_ = std::move(bytes);
        }
    }
    void Restore() const {
        if (!bytes_) {
            return;
        }
        CBinaryFileStream stream;
        stream.Open(path_, CBinaryFileStream::ModeUpdate);
        stream.WriteRaw(bytes_->data(), static_cast<std::streamsize>(bytes_->size()));
        stream.Close();
    }

private:
    std::string path_;
    std::optional<std::vector<uint8_t>> bytes_;
};

uint64_t FileLength(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

}  // namespace

bool CCardVolume::LoadImportFile(const std::string& fileName) {
    auto info = std::make_unique<CWaveFileInfo>(fileName, EWaveFileType::Unknown);
    if (!info->Load()) {
        waveFile.reset();
        return Fail(WaveReadError);
    }
    waveFile = std::move(info);
    lastResult = Ok;
    return true;
}

void CCardVolume::PrepareImport() {
    // A file without frames has no blocks (it is refused as too short).
    const uint32_t frames = waveFile ? waveFile->frameCount : 0;
    range = std::make_unique<CBlockRange>(CBlockRange{0, frames == 0 ? 0 : ((frames - 1) >> 4) + 1});
}

uint64_t CCardVolume::GetImportSize() const {
    if (!song || !waveFile || !range || range->Length() == 0) {
        return 0;
    }
    const uint64_t blocksPerCluster = TakeData::BlocksPerCluster(BitsPerSample(song->info));
    if (blocksPerCluster == 0) {
        return 0;
    }
    return ((uint64_t{range->Length()} - 1) / blocksPerCluster + 1) * waveFile->channels * song->clusterSize;
}

bool CCardVolume::Import() {
    if (!song || !waveFile || !range) {
        return Fail(WaveReadError);
    }
    const CWaveFileInfo& source = *waveFile;
    const uint32_t rate = SampleRate(song->info);
    if (source.channels == 0) {
        return Fail(ZeroChannels);
    }
    if (source.sampleRate != rate || rate == 0) {
        return Fail(UnsupportedRate);
    }
    if (range->Length() < (rate >> 4) + 1) {
        return Fail(WaveTooShort);
    }
    const EResultCode check = Validate();
    if (check != Ok) {
        return Fail(check);
    }

    // Everything that can be known before a byte is written is checked here, so that
    // a refused import never touches the card.
    const uint8_t width = BitsPerSample(song->info);
    const std::vector<uint8_t> targets = selectedCells;
    if (width == 0 || targets.empty()) {
        return Fail(TrackWriteError);
    }
    for (uint8_t cell : targets) {
        if (cell >= song->CellCount()) {
            return Fail(TrackWriteError);
        }
    }
    uint8_t formerInfoByte = 0;
    if (!ProbeSongInformationByte(*song, formerInfoByte)) {
        return Fail(SongWriteError);
    }
    const std::string takeDataPath = ResolveCardPath(song->FolderPath(), {TakeData::kName});
    const uint64_t clustersPerRun = TakeData::ClustersForBlocks(range->Length(), width);
    if (TakeData::FirstFreeCluster(FileLength(takeDataPath), song->clusterSize) + clustersPerRun * targets.size() >
        TakeData::kMaxClusters) {
        return Fail(NoFreeSpace);
    }
    uint64_t freeBytes = 0;
    if (GetFreeSpace(drive, freeBytes)) {
        uint64_t need = GetImportSize();
        if (source.channels != targets.size()) {
            need = need / source.channels * targets.size();
        }
        if (freeBytes < need) {
            return Fail(NoFreeSpace);
        }
    }

    // Channel c of the file feeds target c; further channels are read and dropped.
    std::vector<CChannelBlock> blocks(std::min<size_t>(source.channels, targets.size()), CChannelBlock(width));
    CChannelBlockList channelList(source.channels, nullptr);
    for (size_t c = 0; c < blocks.size(); ++c) {
        channelList[c] = &blocks[c];
    }
    CWaveSource wave(source, *range);
    if (!wave.IsOpen()) {
        return Fail(WaveReadError);
    }

    CTakeDataFile takeData;  // cut back on every way out but success
    if (!takeData.OpenForWriting(*song)) {
        return Fail(CardWriteError);
    }
    std::vector<std::unique_ptr<CTrackWriter>> writers;
    for (size_t i = 0; i < targets.size(); ++i) {
        writers.push_back(std::make_unique<CTrackWriter>(*song, takeData, range->Length()));
        if (!writers.back()->IsReserved()) {
            return Fail(TrackWriteError);
        }
    }

    if (progress) {
        progress->SetRange(*range);
    }
    for (uint32_t position = range->first; position < range->last; ++position) {
        if (progress && !progress->SetPosition(position)) {
            lastResult = Ok;  // cancelled: nothing of the import remains
            return true;
        }
        if (!wave.ReadBlock(channelList)) {
            return Fail(WaveReadError);
        }
        for (size_t i = 0; i < writers.size(); ++i) {
            if (!writers[i]->WriteBlock(blocks[i % blocks.size()])) {
                return Fail(TrackWriteError);
            }
        }
    }
    for (auto& writer : writers) {
        if (!writer->FinishRun()) {
            return Fail(TrackWriteError);
        }
    }
    // The audio must be on the card before any event points at it.
    if (!takeData.stream->Close()) {
        return Fail(TrackWriteError);
    }

    const CSong former = *song;
    auto restoreSong = [&] { *song = former; };
    song->NumberTakes();
    ++song->takeCount;
    for (size_t i = 0; i < targets.size(); ++i) {
        CTakeEvent event;
        event.track = static_cast<uint8_t>(targets[i] / song->vtrackCount);
        event.vtrack = static_cast<uint8_t>(targets[i] % song->vtrackCount);
        event.flags = 0;
        event.dataType = song->info.dataType;
        event.firstCluster = writers[i]->firstCluster();
        event.takeOffset = 0;
        event.start = range->first;
        event.length = range->Length();
        if (!song->PutTake(event)) {
            restoreSong();
            return Fail(EventLimit);
        }
    }

    const CEventTableBackup eventTable(*song);
    if (!ClearSongInformationByte(*song)) {
        WriteSongInformationByte(*song, formerInfoByte);
        restoreSong();
        return Fail(SongWriteError);
    }
    if (!song->SaveEvents()) {
        eventTable.Restore();
        WriteSongInformationByte(*song, formerInfoByte);
        restoreSong();
        return Fail(SongWriteError);
    }
    takeData.Commit();
    takeData.Close();
    lastResult = Ok;
    return true;
}

}  // namespace ZQLib::ZQ
