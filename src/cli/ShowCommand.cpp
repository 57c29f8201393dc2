// zqcard show: one song's information and the map of its cells.

#include <cstdio>

#include "cli/CardSession.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/SongReport.h"

namespace ZQCard {

int RunShow(const ShowOptions& options) {
    CCardSession session;
    if (const int status = session.OpenSong(options.card, options.song); status != ExitSuccess) {
        return status;
    }
    const ZQLib::ZQ::CSong& song = *session.volume.song;
    if (options.json) {
        std::printf("%s\n", DumpJson(SongDetailJson(song, session.TrackCount())).c_str());
    } else {
        std::fputs(SongDetailText(song, session.TrackCount()).c_str(), stdout);
    }
    return ExitSuccess;
}

}  // namespace ZQCard
