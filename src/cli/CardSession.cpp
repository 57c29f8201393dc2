/*
 * Opens a card and, for commands that name a song, one of its songs, printing any failure and
 * returning an exit status, then tells which tracks and cells the loaded song has. OpenSong calls
 * OpenCard itself; TrackCount and HasCell give 0 and false until a song is loaded.
 */
#include "cli/CardSession.h"

#include <algorithm>
#include <cstdint>

#include "cardfs/CardPath.h"
#include "cli/Diagnostics.h"

namespace ZQCard {

using namespace ZQLib::ZQ;

int CCardSession::OpenCard(const std::string& root) {
    volume.drive = root;
    volume.dataDirectory = std::string(kDataDirectory);
    if (!volume.LoadCard()) {
        return ReportFailure(volume);
    }
    return ExitSuccess;
}

int CCardSession::OpenSong(const std::string& root, const std::string& songText) {
    // The number is parsed before the card is opened, so a malformed one is a usage error; a
    // number above 65535, which ParseSongNumber gives for any long input, is reported only after
    // the card opened.
    const std::optional<uint32_t> number = ParseSongNumber(songText);
    if (!number) {
        return ReportUsageError("invalid song number '" + songText + "': expected a number as listed by 'songs'");
    }
    if (const int status = OpenCard(root); status != ExitSuccess) {
        return status;
    }
    if (*number > UINT16_MAX) {
        return ReportResult(InvalidSongNumber);
    }
    if (!volume.LoadSong(static_cast<uint16_t>(*number))) {
        return ReportFailure(volume);
    }
    ReportNote(volume.lastNote);
    return ExitSuccess;
}

int CCardSession::TrackCount() const {
    if (!volume.song) {
        return 0;
    }
    const CSong& song = *volume.song;
    // A model track count of 0 means the table's count is used; a model of 8 tracks with a table
    // of 4 gives 4.
    const int model = song.info.trackCount != 0 ? song.info.trackCount : song.trackCount;
    return std::min<int>(model, song.trackCount);
}

bool CCardSession::HasCell(const CCellArgument& cell) const {
    if (!volume.song) {
        return false;
    }
    // For a pair, the second track and PartnerCell are checked, so both cells must lie within the
    // song.
    const int lastTrack = cell.paired ? cell.track + 1 : cell.track;
    const int lastCell = cell.paired ? cell.PartnerCell() : cell.Cell();
    return lastTrack < TrackCount() && cell.vtrack < volume.song->vtrackCount && lastCell < volume.song->CellCount();
}

}  // namespace ZQCard
