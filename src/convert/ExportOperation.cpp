// The export operation of the card volume: one cell, or a stereo pair of cells, of the
// current song into one wave file.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <string>

#include "base/BinaryFileStream.h"
#include "base/ChannelBlock.h"
#include "cardfs/CardFiles.h"
#include "cardfs/CardVolume.h"
#include "cardfs/SongLock.h"
#include "cardfs/TakeDataFile.h"
#include "convert/ProgressUI.h"
#include "convert/ReplacementFile.h"
#include "convert/TrackReader.h"
#include "wavefile/IWaveFile.h"

namespace ZQLib::ZQ {

namespace {

// The most samples (all channels together) one wave file takes.
constexpr uint64_t kMaxExportSamples = 1073741797;  // 0x3FFFFFE5

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Refuses, before anything is written, an output that would replace a folder, or that
// is one of the card's own files (through a link, say): the export would destroy the
// very audio it reads.
bool IsAcceptableOutput(const std::string& path, const std::string& dataDirectoryPath, CResultDetail& failure) {
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        failure = CResultDetail::FromErrno(path, EISDIR);
        return false;
    }
    const std::string cardFile = FindCardFile(dataDirectoryPath, path);
    if (!cardFile.empty()) {
        failure = CResultDetail::Of(path, "is the card's own file " + cardFile);
        return false;
    }
    return true;
}

// "cell 3/2": track and V-track from 1, as the user names them.
std::string CellName(const CSong& song, uint8_t cell) {
    const int vtracks = std::max<int>(song.vtrackCount, 1);
    return "cell " + std::to_string(cell / vtracks + 1) + "/" + std::to_string(cell % vtracks + 1);
}

// Why a cell's take data could not be read from the card's stream.
CResultDetail TrackReadFailure(const CSong& song, uint8_t cell, const CBinaryFileStream* takeData) {
    std::string reason = "its take data cannot be read";
    if (takeData != nullptr && takeData->LastError() != 0) {
        reason = std::string(TakeData::kName) + ": " + takeData->LastErrorText();
    } else if (takeData != nullptr && takeData->eof()) {
        reason = std::string(TakeData::kName) + " ends before the cell's take data";
    }
    return CResultDetail::Of(CellName(song, cell), reason);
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
    CResultDetail detail;
    const EResultCode check = Validate(&detail);
    if (check != Ok && check != CardWriteError) {
        return FailCard(check, std::move(detail));
    }
    if (!song || !range || !waveFile) {
        return Fail(TrackReadError);
    }
    const std::string path = waveFile->fileName;
    const uint8_t width = BitsPerSample(song->info);
    const uint32_t rate = SampleRate(song->info);
    if (width == 0 || rate == 0) {
        // A song of unknown format cannot be decoded.
        return Fail(TrackReadError, CResultDetail::Of(song->FolderPath(), "data type or sampling frequency not known"));
    }
    const uint32_t channels = stereo ? 2 : 1;
    const uint64_t frames = uint64_t{range->Length()} * 16;
    if (frames > kMaxExportSamples / channels) {
        return Fail(TrackDataTooLarge,
                    CResultDetail::Of(path, std::to_string(frames) + " frames, more than one wave file holds"));
    }
    uint64_t freeBytes = 0;
    const uint64_t size = GetExportSize(waveFile->type, channels);
    if (GetFreeSpace(DirectoryOf(path), freeBytes) && freeBytes < size) {
        return Fail(NoFreeSpace, CResultDetail::Of(path, "needs " + std::to_string(size) + " bytes, " +
                                                             std::to_string(freeBytes) + " are free"));
    }
    if (!IsAcceptableOutput(path, DataDirectoryPath(), detail)) {
        return Fail(WaveWriteError, std::move(detail));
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
        // A card taken out since the check above fails here too: it is said as the card's
        // failure, so that nothing else is tried on it.
        if (const EResultCode card = Validate(&detail); card != Ok && card != CardWriteError) {
            return FailCard(card, std::move(detail));
        }
        return Fail(CardReadError,
                    CResultDetail::Of(takeData.path, CBinaryFileStream::DescribeError(takeData.LastError())),
                    EFailureScope::Song);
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

    // The samples go to a new file beside the output, which is renamed into place only
    // when complete: until then, whatever was there stays as it was. Every way out but
    // success and cancel removes the new file.
    CReplacementFile replacement(path);
    if (!replacement.Create(detail)) {
        return Fail(WaveWriteError, std::move(detail));
    }
    std::unique_ptr<IWaveFile> output = CreateWaveFile(waveFile->type);
    const auto writeFailure = [&] {
        return Fail(WaveWriteError, CResultDetail::Of(path, output ? output->GetFailureReason() : std::string()));
    };
    if (!output || !output->Open(replacement.TemporaryPath(), CBinaryFileStream::ModeUpdate) ||
        !output->SeekToData(0)) {
        return writeFailure();
    }

    if (progress) {
        progress->SetRange(*range);
    }
    uint32_t position = range->first;
    for (; position < range->last; ++position) {
        if (progress && !progress->SetPosition(position)) {
            if (!keepCancelledExport) {
                // Nothing is left: the new file goes with `replacement`.
                return Succeed();
            }
            // Cancelled: a valid file of the frames written so far is kept.
            waveFile->frameCount = (position - range->first) * 16;
            break;
        }
        if (!readerA.ReadBlock(blocks[0])) {
            return Fail(TrackReadError, TrackReadFailure(*song, cellA, takeData.Stream()));
        }
        if (readerB && !readerB->ReadBlock(blocks[1])) {
            return Fail(TrackReadError, TrackReadFailure(*song, cellB, takeData.Stream()));
        }
        if (!output->WriteSamples(&channelList)) {
            return writeFailure();
        }
    }

    takeData.Close();
    // The header, for the frames written, goes in front of the samples; then the file is
    // pushed to the device, once, and put in place.
    const bool headerWritten = output->Rewind() && output->WriteHeader(waveFile.get());
    if (!output->Close() || !headerWritten) {
        return writeFailure();
    }
    if (!replacement.Commit(detail)) {
        return Fail(WaveWriteError, std::move(detail));
    }
    return Succeed();
}

}  // namespace ZQLib::ZQ
