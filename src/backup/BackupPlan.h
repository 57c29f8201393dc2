#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Cell.h"
#include "app/Result.h"
#include "backup/Manifest.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQLib::ZQ {
class CSong;
}

namespace ZQApp {
class CCardSession;
}

namespace ZQBackup {

// What a backup of a whole card is asked to do.
struct CBackupOptions {
    std::string card;    // the card's root folder
    std::string folder;  // the backup folder; made when missing
    ZQLib::ZQ::EWaveFileType type = ZQLib::ZQ::EWaveFileType::Riff;
    // Write the stereo pairs the window program links by default for the song's model
    // as one stereo file each, instead of two mono files.
    bool pairs = false;
    unsigned jobs = 0;  // cells written at once; 0: one per processor core
};

// What became of one file of the backup in this run.
enum class ECellState {
    Pending,    // not reached (yet)
    Written,    // exported and digested
    Skipped,    // its file was already there, whole, as the manifest describes it
    Failed,     // see `failure`
    Cancelled,  // stopped part-way: nothing was left at its name
};

// One file of the backup: a recorded cell, or a stereo pair.
struct CBackupCell {
    ZQApp::CCellOrPair cells;
    std::string file;     // relative to the backup folder: "0001 NAME/0001_03_02.wav"
    uint32_t blocks = 0;  // the output's length: from the song's start to its cells' end
    std::string source;   // fingerprint of what the file is made from (CManifestCell)
    // The manifest's entry for this file from an earlier run, if any.
    std::optional<CManifestCell> previous;

    ECellState state = ECellState::Pending;
    uint32_t frames = 0;
    CFileDigest digest;
    ZQApp::CResult failure;

    // The entry the manifest gets for this file now, if any: this run's outcome, or for a
    // file not reached, the earlier run's entry (its file was left as it was).
    std::optional<CManifestCell> ManifestEntry() const;
};

struct CBackupSong {
    CManifestSong info;         // number, name, format and folder; `cells` stays empty
    ZQApp::CResult failure;     // the song cannot be read: it has no cells
    ZQLib::CResultDetail note;  // a remark on opening it (an interrupted import put right)
    std::vector<CBackupCell> cells;
    // Files an earlier run wrote for this song that this run does not write (another file
    // type, or the other layout of stereo pairs), still in the folder as their entries
    // describe them: they stay in the manifest, and on the disk.
    std::vector<CManifestCell> kept;
};

// The file name a song's name gives: every character that is not printable ASCII, or
// that some file system refuses ("/\:*?\"<>|"), becomes "_", and spaces and dots are
// trimmed from both ends.
std::string SafeFileName(const std::string& name);

// The folder of a song below the backup folder: its number in four digits, a space and
// its name made safe ("0001 My Song"); the number alone for a song without a name.
std::string SongBackupFolder(uint16_t number, const std::string& name);

// The files of a loaded song, in the order of the window program's export: track by
// track, V-track by V-track within a track. Every available cell whose played events
// end after the song's start gets one, named after the song's number with the cell's
// suffix ("0001_03_02.wav"); with `pairs`, the pairs the model links by default get one
// stereo file ("0001_0708_01.wav") when either of their cells is recorded.
std::vector<CBackupCell> PlanSong(const ZQLib::ZQ::CSong& song, const std::string& folder,
                                  ZQLib::ZQ::EWaveFileType type, bool pairs);

// The fingerprint of what the file of `cells` is made from: the take events of its cells
// and the song's format, with the file type.
std::string SourceFingerprint(const ZQLib::ZQ::CSong& song, const ZQApp::CCellOrPair& cells,
                              ZQLib::ZQ::EWaveFileType type);

// Every song of the card open in `session`, with its files; a song that cannot be read
// carries its failure instead. Leaves the last song loaded.
std::vector<CBackupSong> PlanCard(ZQApp::CCardSession& session, const CBackupOptions& options);

}  // namespace ZQBackup
