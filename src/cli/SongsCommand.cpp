// zqcard songs: the song list of a card.

#include <cstdio>

#include "cli/CardSession.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/SongReport.h"

namespace ZQCard {

int RunSongs(const SongsOptions& options) {
    CCardSession session;
    if (const int status = session.OpenCard(options.card); status != ExitSuccess) {
        return status;
    }
    const ZQLib::ZQ::CSongList& songs = *session.volume.songList;
    if (options.json) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [number, info] : songs) {
            list.push_back(SongJson(info));
        }
        std::printf("%s\n", DumpJson(list).c_str());
        return ExitSuccess;
    }
    if (songs.empty()) {
        PrintMessage("No song");
    }
    for (const auto& [number, info] : songs) {
        std::printf("%s\n", SongLine(info).c_str());
    }
    return ExitSuccess;
}

}  // namespace ZQCard
