// The import operation of the card volume: one wave file into the selected cells of
// the current song, as one new take from the song's start.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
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

// Everything about an import that can be known before a byte is written, so that a
// refused import never touches the card. Ok when it may go ahead; then `formerInfoByte`
// holds the song-information byte the import will clear. A refusal says why in `why`.
EResultCode CheckImport(const CCardVolume& volume, uint8_t& formerInfoByte, CResultDetail& why) {
    const CSong& song = *volume.song;
    const CWaveFileInfo& source = *volume.waveFile;
    const CBlockRange& range = *volume.range;
    const uint32_t rate = SampleRate(song.info);
    if (source.channels == 0) {
        why = CResultDetail::Of(source.fileName, "");
        return ZeroChannels;
    }
    if (source.sampleRate != rate || rate == 0) {
        why = CResultDetail::Of(source.fileName, std::to_string(source.sampleRate) + " Hz" +
                                                     (rate == 0 ? "; the song's rate is not known" : ""));
        return UnsupportedRate;
    }
    if (const uint32_t least = (rate >> 4) + 1; range.Length() < least) {
        why = CResultDetail::Of(source.fileName, std::to_string(source.frameCount) + " frames, at least " +
                                                     std::to_string((least - 1) * 16 + 1) + " needed");
        return WaveTooShort;
    }
    const EResultCode card = volume.Validate(&why);
    if (card != Ok) {
        return card;  // a write-protected card cannot take an import
    }
    const uint8_t width = BitsPerSample(song.info);
    const std::vector<uint8_t>& targets = volume.selectedCells;
    if (width == 0 || targets.empty()) {
        why = CResultDetail::Of(song.FolderPath(), width == 0 ? "data type not known" : "no cell chosen");
        return TrackWriteError;
    }
    for (uint8_t cell : targets) {
        if (cell >= song.CellCount()) {
            why = CResultDetail::Of(song.FolderPath(), "cell " + std::to_string(cell) + " is not in the song");
            return TrackWriteError;
        }
    }
    if (!ProbeSongInformationByte(song, formerInfoByte, &why)) {
        return SongWriteError;
    }
    // Cluster numbers are 16-bit: the take data file cannot grow past the last one.
    const std::string takeDataPath = ResolveCardPath(song.FolderPath(), {TakeData::kName});
    const uint64_t clustersPerRun = TakeData::ClustersForBlocks(range.Length(), width);
    if (TakeData::FirstFreeCluster(FileLength(takeDataPath), song.clusterSize) + clustersPerRun * targets.size() >
        TakeData::kMaxClusters) {
        why = CResultDetail::Of(takeDataPath, "the take would pass its last cluster number");
        return NoFreeSpace;
    }
    uint64_t freeBytes = 0;
    if (CCardVolume::GetFreeSpace(volume.drive, freeBytes)) {
        uint64_t need = volume.GetImportSize();
        if (source.channels != targets.size()) {
            need = need / source.channels * targets.size();
        }
        if (freeBytes < need) {
            why = CResultDetail::Of(
                volume.drive, "needs " + std::to_string(need) + " bytes, " + std::to_string(freeBytes) + " are free");
            return NoFreeSpace;
        }
    }
    return Ok;
}

// A write to the take data file that failed: a full card is what it is, with the
// system's reason; anything else a failed track write.
EResultCode TakeDataWriteFailure(CTakeDataFile& takeData, CResultDetail& why) {
    const CBinaryFileStream* stream = takeData.Stream();
    const int error = stream != nullptr ? stream->LastError() : 0;
    why = CResultDetail::Of(takeData.path, stream != nullptr ? stream->LastErrorText() : std::string());
    return error == ENOSPC || error == EDQUOT ? NoFreeSpace : TrackWriteError;
}

// Puts the new take into the target cells, one event each, and saves the song. On a
// failure the song in memory and its files on the card are put back as they were.
EResultCode SaveNewTake(CSong& song, const std::vector<uint8_t>& targets, const std::vector<uint16_t>& firstClusters,
                        const CBlockRange& range, uint8_t formerInfoByte, CResultDetail& why) {
    const CSong former = song;
    song.NumberTakes();
    ++song.takeCount;
    for (size_t i = 0; i < targets.size(); ++i) {
        CTakeEvent event;
        event.track = static_cast<uint8_t>(targets[i] / song.vtrackCount);
        event.vtrack = static_cast<uint8_t>(targets[i] % song.vtrackCount);
        event.flags = 0;
        event.dataType = song.info.dataType;
        event.firstCluster = firstClusters[i];
        event.takeOffset = 0;
        event.start = range.first;
        event.length = range.Length();
        if (!song.PutTake(event)) {
            song = former;
            why = CResultDetail::Of(ResolveCardPath(song.FolderPath(), {TakeEventFile::kName}), "no free event slot");
            return EventLimit;
        }
    }
    const CEventTableBackup eventTable(song);
    if (!ClearSongInformationByte(song)) {
        WriteSongInformationByte(song, formerInfoByte);
        why = CResultDetail::Of(
            ResolveCardPath(song.FolderPath(), {SongInformationFileNameForWriting(song.info.model)}), "");
        song = former;
        return SongWriteError;
    }
    if (!song.SaveEvents()) {
        eventTable.Restore();
        WriteSongInformationByte(song, formerInfoByte);
        why = CResultDetail::Of(ResolveCardPath(song.FolderPath(), {TakeEventFile::kName}), "");
        song = former;
        return SongWriteError;
    }
    return Ok;
}

}  // namespace

bool CCardVolume::LoadImportFile(const std::string& fileName) {
    auto info = std::make_unique<CWaveFileInfo>(fileName, EWaveFileType::Unknown);
    CResultDetail why;
    if (!info->Load(&why)) {
        waveFile.reset();
        return Fail(WaveReadError, std::move(why));
    }
    waveFile = std::move(info);
    return Succeed();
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
    uint8_t formerInfoByte = 0;
    CResultDetail why;
    const EResultCode refusal = CheckImport(*this, formerInfoByte, why);
    if (refusal != Ok) {
        return Fail(refusal, std::move(why));
    }
    const CWaveFileInfo& source = *waveFile;
    const std::vector<uint8_t> targets = selectedCells;
    const uint8_t width = BitsPerSample(song->info);

    // Channel c of the file feeds target c; further channels are read and dropped.
    std::vector<CChannelBlock> blocks(std::min<size_t>(source.channels, targets.size()), CChannelBlock(width));
    CChannelBlockList channelList(source.channels, nullptr);
    for (size_t c = 0; c < blocks.size(); ++c) {
        channelList[c] = &blocks[c];
    }
    CWaveSource wave(source, *range);
    const auto readFailure = [&] {
        return Fail(WaveReadError, CResultDetail::Of(source.fileName, wave.FailureReason()));
    };
    if (!wave.IsOpen()) {
        return readFailure();
    }

    CTakeDataFile takeData;  // cut back on every way out but success
    if (!takeData.OpenForWriting(*song)) {
        return Fail(CardWriteError,
                    CResultDetail::Of(takeData.path, CBinaryFileStream::DescribeError(takeData.openError)));
    }
    const auto writeFailure = [&] {
        const EResultCode code = TakeDataWriteFailure(takeData, why);
        return Fail(code, std::move(why));
    };
    std::vector<std::unique_ptr<CTrackWriter>> writers;
    for (size_t i = 0; i < targets.size(); ++i) {
        writers.push_back(std::make_unique<CTrackWriter>(*song, takeData, range->Length()));
        if (!writers.back()->IsReserved()) {
            return writeFailure();
        }
    }

    if (progress) {
        progress->SetRange(*range);
    }
    for (uint32_t position = range->first; position < range->last; ++position) {
        if (progress && !progress->SetPosition(position)) {
            return Succeed();  // cancelled: nothing of the import remains
        }
        if (!wave.ReadBlock(channelList)) {
            return readFailure();
        }
        for (size_t i = 0; i < writers.size(); ++i) {
            if (!writers[i]->WriteBlock(blocks[i % blocks.size()])) {
                return writeFailure();
            }
        }
    }
    for (auto& writer : writers) {
        if (!writer->FinishRun()) {
            return writeFailure();
        }
    }
    // The audio must be on the card before any event points at it.
    if (!takeData.stream->Close()) {
        return writeFailure();
    }

    std::vector<uint16_t> firstClusters;
    for (const auto& writer : writers) {
        firstClusters.push_back(writer->firstCluster());
    }
    const EResultCode saved = SaveNewTake(*song, targets, firstClusters, *range, formerInfoByte, why);
    if (saved != Ok) {
        return Fail(saved, std::move(why));
    }
    takeData.Commit();
    takeData.Close();
    return Succeed();
}

}  // namespace ZQLib::ZQ
