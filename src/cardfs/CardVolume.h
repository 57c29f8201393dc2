#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/BlockRange.h"
#include "base/ResultDetail.h"
#include "cardfs/ResultCode.h"
#include "cardfs/Song.h"
#include "cardfs/SongList.h"
#include "cardfs/SongLock.h"
#include "codec/BlockEncoder.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQLib::ZQ {

class IProgressUI;
class ISampleSource;

// The one object through which a recorder card is reached: where the recorder's data
// lies, whether it is the recorder's own and writable, the song list, the current song,
// and the result of the last operation.
class CCardVolume {
public:
    CCardVolume();
    ~CCardVolume();
    CCardVolume(const CCardVolume&) = delete;
    CCardVolume& operator=(const CCardVolume&) = delete;

    // 0 when the card is the recorder's and writable, NotSeriesCard, CardReadError when
    // its disk-information file is there but cannot be read, or CardWriteError for a
    // read-only card; `detail`, when given, names the folder or file and the reason.
    // Does not touch lastResult and changes no byte.
    EResultCode Validate(CResultDetail* detail = nullptr) const;
    // Reads the song list afresh; a read-only card is accepted. Songs past the 100th are
    // left out and counted in songsNotListed.
    bool LoadCard();
    // Loads the song with that number and its take event table as the current song,
    // under the song's shared lock. An import into the song that a crash interrupted is
    // first finished: undone, or kept when it had completed (see lastNote).
    bool LoadSong(uint16_t number);

    // The recorder's data directory on this card.
    std::string DataDirectoryPath() const;
    // The recorder's own folder on this card, the one that holds the data directory
    // ("Kyntel"): nothing of another program belongs in it.
    std::string RecorderFolderPath() const;

    // Takes the current song's lock shared, for reading its take data outside the
    // conversions, as an export does. False, with the reason in lastResult and
    // lastDetail, when the song is busy or there is none.
    bool LockSongForReading(CSongLock& lock);

    // Bytes the current user may still write on the volume holding `path`.
    static bool GetFreeSpace(const std::string& path, uint64_t& freeBytes);

    // The message of lastResult, in the words of the current song: a refused sampling
    // frequency names the song's rate. Empty after a success.
    std::string LastMessage() const;

    // The conversions; they are defined with the track streams in src/convert.
    //
    // Export of one cell, or of two cells as a stereo pair (A left, B right), of the
    // current song into `waveFile` (its name and type set by the caller). The range runs
    // from the song's start to the end of the last played event of the cells. It reads
    // under the song's shared lock and writes beside the file's name, renaming into place
    // once complete: a failed export leaves what was at the name, and nothing beside it;
    // a cancelled one puts a valid file of the frames written in place.
    void PrepareExport(uint8_t cellA, uint8_t cellB, bool stereo);
    bool Export(uint8_t cellA, uint8_t cellB, bool stereo);
    // Bytes of the wave file the export of the current range would write.
    uint64_t GetExportSize(EWaveFileType type, uint32_t channels) const;

    // Import of the wave file into `selectedCells` as one new take from the song's start.
    // A failed or cancelled import leaves the card and the song as they were.
    bool LoadImportFile(const std::string& fileName);
    void PrepareImport();
    // Bytes the import adds to the take data file for the wave file's channels.
    uint64_t GetImportSize() const;
    // The same for `targetCells` target cells, one run of clusters each, whatever the
    // file's channels: a mono file fills every target, channels past the targets are
    // dropped.
    uint64_t GetImportSize(size_t targetCells) const;
    // Holds the song's lock alone from reading the table to its last write, and keeps a
    // rollback journal off the card, so that a crash at any moment leaves the song
    // either as it was or with the whole take once it is opened again.
    bool Import();

    std::string drive;          // the card's root folder
    std::string dataDirectory;  // below the root: "Kyntel/Zq0"
    std::vector<uint8_t> selectedCells;
    std::unique_ptr<CSongList> songList;
    size_t songsNotListed = 0;  // song folders past the 100th at the last LoadCard
    std::unique_ptr<CSong> song;
    std::unique_ptr<CWaveFileInfo> waveFile;
    std::unique_ptr<CBlockRange> range;
    EResultCode lastResult = Ok;
    // What the last failure concerned (path, system reason, cell); empty after a success
    // and for failures that need no more than their message.
    CResultDetail lastDetail;
    // What else fails alike after the last failure; Operation after a success.
    EFailureScope lastScope = EFailureScope::Operation;
    // A remark on the last load, export or import that the user should hear even though
    // it succeeded: an import that a crash interrupted was found and undone or kept.
    CResultDetail lastNote;
    IProgressUI* progress = nullptr;  // not owned; attached for one conversion
    // Where an import reads its samples, described by waveFile: not owned, attached for
    // one import; none reads the wave file waveFile names.
    ISampleSource* importSource = nullptr;
    // How hard an import's encoder works for each block.
    EEncoderQuality importQuality = EEncoderQuality::Standard;
    // How long a load, export or import waits for a song that another program is
    // changing (or, for an import, reading) before it gives up.
    std::chrono::milliseconds lockWait = kSongLockWait;
    // What a cancelled export leaves: a valid file of the frames written so far, put in
    // place (an export the user chose), or nothing at all (a backup, whose files are
    // either whole or absent).
    bool keepCancelledExport = true;

private:
    // Takes the lock of `target` (Shared to read it, Exclusive to change it) and
    // finishes an import that a crash interrupted. False, with `failure` as the result
    // and the reason as its detail, when the song is busy or cannot be put right.
    bool LockSong(CSongLock& lock, const CSong& target, CSongLock::EMode mode, EResultCode failure);

    bool Fail(EResultCode code, CResultDetail detail = {}, EFailureScope scope = EFailureScope::Operation) {
        lastResult = code;
        lastDetail = std::move(detail);
        lastScope = scope;
        return false;
    }
    // A failure of the card's check (Validate), or of the card as a whole.
    bool FailCard(EResultCode code, CResultDetail detail) { return Fail(code, std::move(detail), EFailureScope::Card); }
    bool Succeed() {
        lastResult = Ok;
        lastDetail.Clear();
        lastScope = EFailureScope::Operation;
        return true;
    }
};

}  // namespace ZQLib::ZQ
