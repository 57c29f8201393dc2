// zqcard show: one song's information and the map of its cells.

#include <cstdio>

#include "app/CardSession.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/OpenCard.h"
#include "cli/SongReport.h"

namespace ZQCard {

int RunShow(const ShowOptions& options) {
    ZQApp::CCardSession session;
    if (const int status = OpenSong(session, options.card, options.song); status != ExitSuccess) {
        return status;
    }
    const ZQLib::ZQ::CSong& song = *session.Song();
    if (options.json) {
        std::printf("%s\n", DumpJson(SongDetailJson(song)).c_str());
    } else {
        std::fputs(SongDetailText(song).c_str(), stdout);
    }
    return ExitSuccess;
}

}  // namespace ZQCard
