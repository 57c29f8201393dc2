#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Result.h"
#include "backup/BackupPlan.h"
#include "base/ResultDetail.h"

namespace ZQBackup {

// Where a backup stands, for one progress bar over the whole card.
struct CBackupProgress {
    uint64_t doneBlocks = 0;   // of every file, those skipped and ended included
    uint64_t totalBlocks = 0;  // of every file of the card
    // The file begun last of those being written, with its song; null between files.
    const CBackupSong* song = nullptr;
    const CBackupCell* cell = nullptr;
};

// What a backup tells the program that runs it. Every call comes on the thread that
// called RunBackup, never on a worker's, so a window program may draw in them.
class IBackupListener {
public:
    virtual ~IBackupListener() = default;
    // The songs and files of the card, before the first file is written.
    virtual void Planned(const std::vector<CBackupSong>& /*songs*/) {}
    // Called several times a second while files are written, and once at the end. False
    // stops the backup: the files being written are abandoned, nothing of them is left.
    virtual bool Progress(const CBackupProgress& progress) = 0;
    // A file ended (written, skipped, failed or cancelled).
    virtual void FileEnded(const CBackupSong& /*song*/, const CBackupCell& /*cell*/) {}
};

// What a backup did.
struct CBackupSummary {
    size_t written = 0;
    size_t skipped = 0;
    size_t failed = 0;       // files that failed, and songs that could not be read
    size_t failedSongs = 0;  // of `failed`, the songs
    size_t notReached = 0;   // files not begun because the backup was stopped
    bool cancelled = false;
    // The card failed as a whole (gone, unreadable) part-way: the files after it were
    // not tried.
    bool stoppedByCard = false;
    // The first failure in the card's order: the backup folder or the card that cannot be
    // used (then nothing was done), a song, a file, else the manifest that could not be
    // written. A success when there was none.
    ZQApp::CResult failure;
    // The manifest could not be written at the end, whatever else failed: it may not
    // describe the files in the folder. A success when it was written.
    ZQApp::CResult manifestFailure;
    // The manifest found could not be read, so every file was written afresh.
    ZQLib::CResultDetail manifestNote;
    std::string manifestPath;
    std::vector<CBackupSong> songs;  // every song and file with what became of it

    bool Succeeded() const { return failure.Succeeded() && !cancelled; }
};

// What the summary says in both programs: "4 written, 1 skipped, 0 failed", and the
// files not reached when the backup was stopped (", 3 not backed up").
std::string SummaryText(const CBackupSummary& summary);

// Backs up every recorded cell of every song of the card into the backup folder, one
// wave file each, described by "manifest.json" there. Files run in parallel, each
// worker with its own card session and files, reading under the song's shared lock.
// A file whose manifest entry says it is whole (same size, SHA-256 and source) is kept
// as it is; every other is written beside its name and renamed into place once
// complete, so a stopped or crashed backup leaves only whole files. A failure of one
// song or file is recorded and the others go on. The manifest is rewritten, as a whole
// or not at all, as files end. Two backups into one folder at once are refused, and so
// is a backup folder in the recorder's own folder on the card, before anything is made.
CBackupSummary RunBackup(const CBackupOptions& options, IBackupListener& listener);

}  // namespace ZQBackup
