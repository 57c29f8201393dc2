// The import operation of the card volume: one wave file into the selected cells of
// the current song, as one new take from the song's start.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/BinaryFileStream.h"
#include "base/ChannelBlock.h"
#include "cardfs/CardPath.h"
#include "cardfs/CardVolume.h"
#include "cardfs/SongJournal.h"
#include "cardfs/SongLock.h"
#include "cardfs/TakeDataFile.h"
#include "convert/ImportChecks.h"
#include "convert/ProgressUI.h"
#include "convert/TrackWriter.h"
#include "convert/WaveSource.h"

namespace ZQLib::ZQ {

namespace {

// A cell that the song, as its table now reads, does not have.
bool RefuseMissingCell(const CCardVolume& volume, CResultDetail& why) {
    const CSong& song = *volume.song;
    for (uint8_t cell : volume.selectedCells) {
        if (cell >= song.CellCount()) {
            why = CResultDetail::Of(song.FolderPath(), "cell " + std::to_string(cell) + " is not in the song");
            return true;
        }
    }
    return false;
}

// What an import will write, settled before a byte is written: where each target's
// run of clusters starts, how long the take data file becomes, and the song with the
// new take in its cells.
struct CImportPlan {
    std::vector<uint16_t> firstClusters;  // one per target cell, in order
    uint64_t takeDataLength = 0;          // once every run is reserved
    CSong changed{"", "", CSongInfo{}};
};

// Plans the import from the song as it is on the card now (read under the lock), and
// refuses it, before anything is written, when it cannot complete.
EResultCode PlanImport(const CCardVolume& volume, CImportPlan& plan, CResultDetail& detail) {
    const CSong& song = *volume.song;
    const std::vector<uint8_t>& targets = volume.selectedCells;
    const CBlockRange& range = *volume.range;
    const uint8_t width = BitsPerSample(song.info);
    if (RefuseMissingCell(volume, detail)) {
        return TrackWriteError;  // the table read again has fewer cells
    }
    uint8_t infoByte = 0;
    if (!ProbeSongInformationByte(song, infoByte, &detail)) {
        return SongWriteError;
    }

    const std::string takeDataPath = ResolveCardPath(song.FolderPath(), {TakeData::kName});
    struct stat info;
    const bool there = ::stat(takeDataPath.c_str(), &info) == 0;
    const int missing = there ? 0 : errno;
    const uint64_t length = there && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
    // A take data file that ends before the clusters its events name is damaged: a new
    // take there would be heard in the old events' cells. It is reported, not written to.
    const uint64_t present = TakeData::FirstFreeCluster(length, song.clusterSize);
    const uint64_t inUse = song.ClustersInUse();
    if (inUse > present) {
        const std::string named = "the song's events name " + std::to_string(inUse) + " clusters of take data";
        std::string reason;
        if (!there) {
            reason = (missing == ENOENT ? std::string("missing") : CBinaryFileStream::DescribeError(missing)) +
                     ", though " + named;
        } else if (!S_ISREG(info.st_mode)) {
            reason = "not a regular file, though " + named;
        } else {
            reason = "the song's take data is shorter than its takes: its events name " + std::to_string(inUse) +
                     " clusters, the file holds " + std::to_string(present);
        }
        detail = CResultDetail::Of(takeDataPath, reason);
        return SongWriteError;
    }
    const uint64_t first = std::max(present, inUse);
    const uint64_t perRun = TakeData::ClustersForBlocks(range.Length(), width);
    // Cluster numbers are 16-bit: the take data file cannot grow past the last one.
    if (first + perRun * targets.size() > TakeData::kMaxClusters) {
        detail = CResultDetail::Of(takeDataPath, "the take would pass its last cluster number");
        return NoFreeSpace;
    }
    if (const EResultCode space = CheckImportSpace(volume, detail); space != Ok) {
        return space;
    }

    plan.firstClusters.clear();
    for (size_t i = 0; i < targets.size(); ++i) {
        plan.firstClusters.push_back(static_cast<uint16_t>(first + perRun * i));
    }
    plan.takeDataLength = (first + perRun * targets.size()) * song.clusterSize;
    plan.changed = song;
    CSong& changed = plan.changed;
    changed.NumberTakes();
    ++changed.takeCount;
    for (size_t i = 0; i < targets.size(); ++i) {
        CTakeEvent event;
        event.track = static_cast<uint8_t>(targets[i] / changed.vtrackCount);
        event.vtrack = static_cast<uint8_t>(targets[i] % changed.vtrackCount);
        event.flags = 0;
        event.dataType = changed.info.dataType;
        event.firstCluster = plan.firstClusters[i];
        event.takeOffset = 0;
        event.start = range.first;
        event.length = range.Length();
        if (!changed.PutTake(event)) {
            detail = CResultDetail::Of(song.EventFilePath(), "no free event slot");
            return EventLimit;
        }
    }
    return Ok;
}

// The journal of the import: the take data file grows, then the event table and the
// song-information byte change, in this order.
bool JournalImport(const CSong& song, const CImportPlan& plan, CSongJournal& journal, CResultDetail& problem) {
    journal.songFolder = RealFolderPath(song.FolderPath());
    journal.entries.assign(3, CJournalEntry{});
    std::string infoPath;
    uint64_t infoOffset = 0;
    return JournalGrowth(ResolveCardPath(song.FolderPath(), {TakeData::kName}), plan.takeDataLength, journal.entries[0],
                         problem) &&
           JournalRegion(song.EventFilePath(), TakeEventFile::kListsOffset, plan.changed.EventTableBytes(),
                         journal.entries[1], problem) &&
           LocateSongInformationByte(song, infoPath, infoOffset) &&
           JournalRegion(infoPath, infoOffset, {0}, journal.entries[2], problem);
}

// Puts the song's files back after a failed or cancelled import and removes the
// journal. When the files cannot be put back the journal stays, and the next program
// that opens the song tries again; `problem` then says why.
bool Undo(const CSongJournal& journal, CResultDetail& problem) {
    if (!journal.RollBack(problem)) {
        problem.reason += "; the song is put back when it is next opened";
        return false;
    }
    CResultDetail ignored;  // a journal left behind is found to match the song as it was
    journal.Remove(ignored);
    return true;
}

// A write to the take data file that failed: a full card is what it is, with the
// system's reason; anything else a failed track write.
EResultCode TakeDataWriteFailure(const CTakeDataFile& takeData, CResultDetail& why) {
    const int error = takeData.LastError();
    why = CResultDetail::Of(takeData.path,
                            error != 0 ? CBinaryFileStream::DescribeError(error) : std::string("cannot be written"));
    return error == ENOSPC || error == EDQUOT ? NoFreeSpace : TrackWriteError;
}

// The audio of the import: the runs reserved, every block encoded and written, the
// file flushed. Ok, or the failure with its detail; `cancelled` when the user stopped it.
EResultCode WriteTake(CCardVolume& volume, const CImportPlan& plan, bool& cancelled, CResultDetail& detail) {
    const CSong& song = *volume.song;
    const CWaveFileInfo& source = *volume.waveFile;
    const CBlockRange& range = *volume.range;
    const std::vector<uint8_t>& targets = volume.selectedCells;
    const uint8_t width = BitsPerSample(song.info);

    // Channel c of the file feeds target c; further channels are read and dropped.
    std::vector<CChannelBlock> blocks(std::min<size_t>(source.channels, targets.size()), CChannelBlock(width));
    CChannelBlockList channelList(source.channels, nullptr);
    for (size_t c = 0; c < blocks.size(); ++c) {
        channelList[c] = &blocks[c];
    }
    const std::unique_ptr<CWaveSource> reader =
        volume.importSource != nullptr
            ? std::make_unique<CWaveSource>(*volume.importSource, source, range, volume.importQuality)
            : std::make_unique<CWaveSource>(source, range, volume.importQuality);
    CWaveSource& wave = *reader;
    const auto readFailure = [&] {
        detail = CResultDetail::Of(source.fileName, wave.FailureReason());
        return WaveReadError;
    };
    if (!wave.IsOpen()) {
        return readFailure();
    }

    CTakeDataFile takeData;  // cut back on every way out but success
    takeData.clustersInUse = plan.firstClusters.front();
    if (!takeData.OpenForWriting(song)) {
        detail = CResultDetail::FromErrno(ResolveCardPath(song.FolderPath(), {TakeData::kName}), takeData.LastError());
        return CardWriteError;
    }
    std::vector<std::unique_ptr<CTrackWriter>> writers;
    for (size_t i = 0; i < targets.size(); ++i) {
        writers.push_back(std::make_unique<CTrackWriter>(song, takeData, range.Length()));
        if (!writers.back()->IsReserved()) {
            return TakeDataWriteFailure(takeData, detail);
        }
        if (writers.back()->firstCluster() != plan.firstClusters[i]) {
            detail = CResultDetail::Of(takeData.path, "its length changed while the song was locked");
            return TrackWriteError;
        }
    }

    if (volume.progress) {
        volume.progress->SetRange(range);
    }
    for (uint32_t position = range.first; position < range.last; ++position) {
        if (volume.progress && !volume.progress->SetPosition(position)) {
            cancelled = true;
            return Ok;
        }
        if (!wave.ReadBlock(channelList)) {
            return readFailure();
        }
        for (size_t i = 0; i < writers.size(); ++i) {
            if (!writers[i]->WriteBlock(blocks[i % blocks.size()])) {
                return TakeDataWriteFailure(takeData, detail);
            }
        }
    }
    for (auto& writer : writers) {
        if (!writer->FinishRun()) {
            return TakeDataWriteFailure(takeData, detail);
        }
    }
    // The audio must be on the card before any event points at it.
    if (!takeData.Sync() || !takeData.stream->Close()) {
        return TakeDataWriteFailure(takeData, detail);
    }
    takeData.Commit();
    return Ok;
}

}  // namespace

EResultCode CheckImportSource(const CCardVolume& volume, CResultDetail& why) {
    const CSong& song = *volume.song;
    const CWaveFileInfo& source = *volume.waveFile;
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
    // At least a second: the whole blocks of a second and one block more (44097 frames at
    // 44.1 kHz, the least a file may hold).
    if (const uint32_t least = (rate >> 4) + 1; volume.range->Length() < least) {
        const uint64_t milliseconds = uint64_t{source.frameCount} * 1000 / rate;  // cut, never rounded up to 1.000
        char seconds[32];
        std::snprintf(seconds, sizeof(seconds), "%llu.%03u seconds",
                      static_cast<unsigned long long>(milliseconds / 1000), static_cast<unsigned>(milliseconds % 1000));
        why = CResultDetail::Of(
            source.fileName,
            std::string(seconds) + " (" + std::to_string(source.frameCount) + " frames at " + std::to_string(rate) +
                " Hz); a take must last at least a second: " + std::to_string((least - 1) * 16 + 1) + " frames");
        return WaveTooShort;
    }
    if (BitsPerSample(song.info) == 0 || volume.selectedCells.empty()) {
        why = CResultDetail::Of(song.FolderPath(),
                                BitsPerSample(song.info) == 0 ? "data type not known" : "no cell chosen");
        return TrackWriteError;
    }
    if (RefuseMissingCell(volume, why)) {
        return TrackWriteError;
    }
    return Ok;
}

EResultCode CheckImportSpace(const CCardVolume& volume, CResultDetail& why) {
    uint64_t freeBytes = 0;
    if (!CCardVolume::GetFreeSpace(volume.drive, freeBytes)) {
        return Ok;
    }
    const uint64_t need = volume.GetImportSize(volume.selectedCells.size());
    if (freeBytes < need) {
        why = CResultDetail::Of(volume.drive,
                                "needs " + std::to_string(need) + " bytes, " + std::to_string(freeBytes) + " are free");
        return NoFreeSpace;
    }
    return Ok;
}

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

uint64_t CCardVolume::GetImportSize() const { return waveFile ? GetImportSize(waveFile->channels) : 0; }

uint64_t CCardVolume::GetImportSize(size_t targetCells) const {
    if (!song || !waveFile || !range || range->Length() == 0) {
        return 0;
    }
    const uint64_t blocksPerCluster = TakeData::BlocksPerCluster(BitsPerSample(song->info));
    if (blocksPerCluster == 0) {
        return 0;
    }
    // One run of clusters per target cell.
    return ((uint64_t{range->Length()} - 1) / blocksPerCluster + 1) * targetCells * song->clusterSize;
}

bool CCardVolume::Import() {
    lastNote.Clear();
    if (!song || !waveFile || !range) {
        return Fail(WaveReadError);
    }
    CResultDetail detail;
    if (const EResultCode refusal = CheckImportSource(*this, detail); refusal != Ok) {
        return Fail(refusal, std::move(detail));
    }
    if (const EResultCode card = Validate(&detail); card != Ok) {
        return FailCard(card, std::move(detail));  // a write-protected card cannot take an import
    }
    // From the table's reading to the last write, no other program uses the song.
    CSongLock lock;
    if (!LockSong(lock, *song, CSongLock::EMode::Exclusive, CardWriteError)) {
        return false;
    }
    CSong current = *song;
    if (!current.LoadEvents(&detail)) {
        return Fail(SongReadError, detail);
    }
    *song = std::move(current);
    CImportPlan plan;
    if (const EResultCode refusal = PlanImport(*this, plan, detail); refusal != Ok) {
        return Fail(refusal, detail);
    }
    CSongJournal journal;
    if (!JournalImport(*song, plan, journal, detail)) {
        return Fail(SongWriteError, detail);
    }
    if (!journal.Write(detail)) {
        detail.reason += detail.reason.empty() ? "" : "; ";
        detail.reason += "the import's rollback journal cannot be written";
        return Fail(CardWriteError, detail);
    }

    // Audio first, flushed; then the event table, then the song-information byte, each
    // flushed before the next; then the journal goes.
    bool cancelled = false;
    EResultCode failure = WriteTake(*this, plan, cancelled, detail);
    // The new event table and the cleared song-information byte: the bytes the journal
    // holds as the import leaves them.
    if (failure == Ok && !cancelled &&
        !(plan.changed.SaveEvents(&detail) && ClearSongInformationByte(*song, &detail))) {
        failure = SongWriteError;
    }
    if (failure != Ok || cancelled) {
        CResultDetail undoProblem;
        if (!Undo(journal, undoProblem)) {
            if (!detail.Empty()) {
                undoProblem.reason += "; after " + detail.Text();
            }
            return Fail(failure != Ok ? failure : CardWriteError, undoProblem);
        }
        return cancelled ? Succeed() : Fail(failure, detail);
    }
    if (CResultDetail left; !journal.Remove(left)) {
        // The take is complete; a journal left behind is recognised as such and removed.
        lastNote = CResultDetail::Of(left.subject, left.reason + "; the import's rollback journal stays behind");
    }
    *song = std::move(plan.changed);
    return Succeed();
}

}  // namespace ZQLib::ZQ
