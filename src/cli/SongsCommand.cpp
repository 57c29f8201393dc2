// zqcard songs: the song list of a card.

#include <cstdio>

#include "app/CardSession.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/OpenCard.h"
#include "cli/SongReport.h"

namespace ZQCard {

int RunSongs(const SongsOptions& options) {
    ZQApp::CCardSession session;
    // When the card cannot be opened, OpenCard's own status is returned unchanged and nothing is
    // printed on stdout.
    if (const int status = OpenCard(session, options.card); status != ExitSuccess) {
        return status;
    }
    const ZQLib::ZQ::CSongList& songs = *session.Songs();
    if (options.json) {
        // An explicit array, so that a card with no songs prints [] rather than null.
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [number, info] : songs) {
            list.push_back(SongJson(info));
        }
        std::printf("%s\n", DumpJson(list).c_str());
    } else {
        if (songs.empty()) {
            PrintMessage("No song");
        }
        for (const auto& [number, info] : songs) {
            std::printf("%s\n", SongLine(info).c_str());
        }
    }
    // Flushing here puts the whole list out before the stderr messages below, so they follow it
    // when both streams share a terminal.
    std::fflush(stdout);
    // What the list does not show, said on stderr so that the list stays as it is.
    for (const auto& [number, info] : songs) {
        if (!info.IsReadable()) {
            char song[16];
            // Song numbers are zero-padded to four digits, e.g. 7 becomes "0007"; 16 bytes hold
            // any unsigned value with its terminator.
            std::snprintf(song, sizeof(song), "%04u", unsigned(number));
            PrintMessage("song " + std::string(song) + " cannot be read: " + info.readError.Text());
        }
    }
    // The message picks singular or plural, e.g. 1 gives "1 more song folder was left out".
    if (const size_t more = session.Volume().songsNotListed; more != 0) {
        PrintMessage("only the first " + std::to_string(ZQLib::ZQ::kMaxSongs) + " songs are listed; " +
                     std::to_string(more) + " more song folder" + (more == 1 ? " was" : "s were") + " left out");
    }
    return ExitSuccess;
}

}  // namespace ZQCard
