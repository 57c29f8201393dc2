/*
 * Opens a card, and optionally one song on it, through a CCardSession, printing each failure and
 * turning it into the exit status.
 */
#include "cli/OpenCard.h"

#include <cstdint>

#include "cardfs/SongList.h"
#include "cli/CommandArguments.h"
#include "cli/Diagnostics.h"

namespace ZQCard {

int OpenCard(ZQApp::CCardSession& session, const std::string& root) {
    const ZQApp::CResult opened = session.OpenCard(root);
    return opened.Succeeded() ? ExitSuccess : ReportFailure(opened);
}

int OpenSong(ZQApp::CCardSession& session, const std::string& root, const std::string& songText) {
    const std::optional<uint32_t> number = ParseSongNumber(songText);
    if (!number) {
        // Checked before the card is opened, so a malformed number is a usage error that touches
        // nothing.
        return ReportUsageError("invalid song number '" + songText + "': expected a number as listed by 'songs'");
    }
    if (const int status = OpenCard(session, root); status != ExitSuccess) {
        return status;
    }
    // The parsed number may exceed the 16 bits OpenSong takes. The failure detail needs the song
    // list, so the card is opened first.
    if (*number > UINT16_MAX) {
        return ReportFailure(ZQApp::CResult::Failure(ZQLib::ZQ::InvalidSongNumber,
                                                     ZQLib::ZQ::UnknownSongDetail(*session.Songs(), *number)));
    }
    const ZQApp::CResult opened = session.OpenSong(static_cast<uint16_t>(*number));
    if (!opened.Succeeded()) {
        return ReportFailure(opened);
    }
    // A successful open can carry a note, which is printed before success is returned.
    ReportNote(opened.note);
    return ExitSuccess;
}

}  // namespace ZQCard
