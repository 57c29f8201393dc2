#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/ExportPlan.h"
#include "app/ImportSource.h"
#include "app/Result.h"
#include "cardfs/CardVolume.h"

namespace ZQApp {

// A card opened by a program, or by one worker of it: the card volume with its song list
// and the song chosen. Everything the programs do on a card goes through a session:
// opening the card and a song, exporting and importing. A session shares nothing with
// any other: sessions on the same card may run on threads of their own, each with its
// own files, the song's lock keeping an import apart from everything else.
class CCardSession {
public:
    CCardSession() = default;
    CCardSession(const CCardSession&) = delete;
    CCardSession& operator=(const CCardSession&) = delete;

    // Opens the card whose root folder (the one holding "Kyntel") is `root`: checks that
    // it is the recorder's and reads its song list. A write-protected card opens; it can
    // be listed and exported. The song loaded before, which belongs to the card as it
    // was, is dropped.
    CResult OpenCard(const std::string& root);
    // Loads a song of the open card with its take event table, under the song's lock. An
    // import into it that a crash interrupted is put right first, and the result's note
    // says how.
    CResult OpenSong(uint16_t number);
    // Drops the song loaded.
    void CloseSong() { volume_.song.reset(); }

    // The song a card opens with: the lowest-numbered one that can be read, else the
    // lowest of all (opening it then says why); nothing for a card without songs.
    std::optional<uint16_t> FirstSong() const;

    // The card's root folder, as opened.
    const std::string& Root() const { return volume_.drive; }
    // The song list, or null before a card is open.
    const ZQLib::ZQ::CSongList* Songs() const { return volume_.songList.get(); }
    // The song loaded, or null.
    const ZQLib::ZQ::CSong* Song() const { return volume_.song.get(); }
    // The loaded song's sampling frequency in hertz; 0 without a song or for an unknown
    // rate.
    uint32_t SampleRate() const;

    // Exports one output from the loaded song: it reads under the song's shared lock and
    // writes beside the output's name, renaming into place once complete, so a failure
    // leaves what was at the name. `progress`, when given, follows the conversion and may
    // stop it; a stopped export keeps a valid file of what was written.
    CConversionOutcome Export(const CExportOutput& output, ZQLib::ZQ::IProgressUI* progress);

    // The format of the file at `path` and the bytes its import into `targetCells` cells
    // of the loaded song adds to the card; nothing, with the failure when asked, for a
    // file that is no source of an import.
    std::optional<CImportPreview> PreviewImport(const std::string& path, int targetCells, CResult* failure = nullptr);
    // The checks an import makes before it writes, made now, so that a program can refuse
    // at once: the file is a regular file and a wave file the song can take (channels,
    // rate, at least one second), the cells are the song's, and the card is writable and
    // has room for the take.
    CResult CheckImport(const CImportRequest& request);
    // The same checks for a source of `format` (its channels, rate and frames as the card
    // takes them), read by another reader than the card's own.
    CResult CheckImport(const CImportRequest& request, const ZQLib::ZQ::CWaveFileInfo& format);
    // The bytes the import of a source of `format` into `targetCells` cells of the loaded
    // song adds to the card.
    uint64_t ImportSize(const ZQLib::ZQ::CWaveFileInfo& format, int targetCells);
    // Imports the request's file: the checks, then the new take, written under the song's
    // lock alone and journalled, so that a failure or a crash leaves the song as it was.
    // `progress`, when given, follows the conversion and may stop it, which leaves the
    // card as it was.
    CConversionOutcome Import(const CImportRequest& request, ZQLib::ZQ::IProgressUI* progress);
    // The same from `source`, which the request's path names in messages.
    CConversionOutcome Import(const CImportRequest& request, IImportSource& source, ZQLib::ZQ::IProgressUI* progress);

    // The card volume under the session, for what the programs read of it directly (the
    // list of selected cells the window program keeps there, the folders past the 100th
    // song). Conversions go through the session.
    ZQLib::ZQ::CCardVolume& Volume() { return volume_; }
    const ZQLib::ZQ::CCardVolume& Volume() const { return volume_; }

private:
    // Sets the volume up for the import of a source of `format` into the request's cells,
    // and makes the checks.
    CResult PrepareImport(const CImportRequest& request, const ZQLib::ZQ::CWaveFileInfo& format);

    ZQLib::ZQ::CCardVolume volume_;
};

}  // namespace ZQApp
