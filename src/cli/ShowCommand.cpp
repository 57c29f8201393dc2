// zqcard show: one song's information and the map of its cells; with --peaks its cells'
// peaks in the JSON, with --svg its timeline as an SVG file.

#include <cstdio>

#include "app/CardSession.h"
#include "app/OutputNames.h"
#include "app/SongOverview.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/Interrupt.h"
#include "cli/OpenCard.h"
#include "cli/OverviewSvg.h"
#include "cli/SongReport.h"

namespace ZQCard {

namespace {

// The overview of the loaded song with `columns` peak columns; the failure's exit status
// when they cannot be computed.
int ComputeOverview(ZQApp::CCardSession& session, int columns, ZQApp::CSongOverview& overview) {
    overview = ZQApp::DescribeSong(*session.Song());
    const ZQApp::CResult computed = ZQApp::ComputePeaks(session, overview, columns);
    return computed.Succeeded() ? ExitSuccess : ReportFailure(computed);
}

}  // namespace

int RunShow(const ShowOptions& options) {
    if (options.peaks != 0 && !options.json) {
        return ReportUsageError("--peaks needs --json", "show");
    }
    if (!options.svg.empty() && options.json) {
        return ReportUsageError("--svg and --json cannot be given together", "show");
    }
    if (options.force && options.svg.empty()) {
        return ReportUsageError("--force needs --svg", "show");
    }
    // A file at the name is kept unless the user says otherwise, as an export keeps it.
    if (!options.svg.empty() && !options.force && ZQApp::PathExists(options.svg)) {
        PrintMessage(options.svg + " already exists.");
        PrintMessage("nothing written; --force overwrites");
        return ExitUsage;
    }
    ZQApp::CCardSession session;
    if (const int status = OpenSong(session, options.card, options.song); status != ExitSuccess) {
        return status;
    }
    const ZQLib::ZQ::CSong& song = *session.Song();
    if (!options.svg.empty()) {
        ZQApp::CSongOverview overview;
        if (const int status = ComputeOverview(session, kSvgPeakColumns, overview); status != ExitSuccess) {
            return status;
        }
        const std::string svg = TimelineSvg(song.info, overview);
        const CInterruptGuard guard;  // the file is put in place whole, or not at all
        const ZQApp::CResult written = WriteTextFile(options.svg, svg, session.Volume().DataDirectoryPath());
        if (!written.Succeeded()) {
            return ReportFailure(written);
        }
        std::printf("%s\n", options.svg.c_str());
        return ExitSuccess;
    }
    if (options.json) {
        nlohmann::json document = SongDetailJson(song);
        if (options.peaks > 0) {
            ZQApp::CSongOverview overview;
            if (const int status = ComputeOverview(session, options.peaks, overview); status != ExitSuccess) {
                return status;
            }
            AddPeaksJson(document, overview);
        }
        std::printf("%s\n", DumpJson(document).c_str());
    } else {
        std::fputs(SongDetailText(song).c_str(), stdout);
    }
    return ExitSuccess;
}

}  // namespace ZQCard
