// zqcard show: one song's information and the map of its cells; with --peaks its cells'
// peaks in the JSON, with --svg its timeline as an SVG file.

#include <cerrno>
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

// Writes the timeline of the loaded song to `path`. A cell whose take data cannot be read
// is drawn without its waveform and named; the exit status is then the failure's.
int WriteTimeline(ZQApp::CCardSession& session, const std::string& path) {
    ZQApp::CSongOverview overview = ZQApp::DescribeSong(*session.Song());
    const ZQApp::CResult computed = ZQApp::ComputePeaks(session, overview, kSvgPeakColumns);
    if (overview.columns == 0) {
        return ReportFailure(computed);  // nothing of the song could be read
    }
    const std::string svg = TimelineSvg(session.Song()->info, overview);
    {
        const CInterruptGuard guard;  // the file is put in place whole, or not at all
        const ZQApp::CResult written = WriteTextFile(path, svg, session.Volume().DataDirectoryPath());
        if (!written.Succeeded()) {
            return ReportFailure(written);
        }
    }
    std::printf("%s\n", path.c_str());
    if (computed.Succeeded()) {
        return ExitSuccess;
    }
    for (const ZQApp::COverviewCell& cell : overview.cells) {
        if (!cell.failure.Empty()) {
            ReportFailure(ZQApp::CResult::Failure(computed.code, cell.failure));
        }
    }
    return computed.code;
}

// Prints the JSON of the loaded song with `columns` peak columns for each recorded cell.
// All or nothing: every cell's peaks are computed before anything is printed, since a
// document without a cell's peaks would read as silence.
int WritePeaksJson(ZQApp::CCardSession& session, int columns) {
    CSongPeaks peaks(session, columns);
    if (const ZQApp::CResult computed = peaks.ComputeAll(); !computed.Succeeded()) {
        return ReportFailure(computed);
    }
    nlohmann::json document = SongDetailJson(*session.Song());
    for (nlohmann::json& cell : document["cells"]) {
        if (cell["recorded"].get<bool>()) {
            cell["peaks"] = nullptr;  // written from `peaks` in its place
        }
    }
    const bool written = WriteSongJson(stdout, document, [&](ZQApp::CCell cell, std::span<const ZQApp::CPeak>& out) {
        return peaks.Peaks(cell, out);
    });
    if (written && std::fflush(stdout) == 0) {
        return ExitSuccess;
    }
    if (!peaks.Failure().Succeeded()) {
        // Computed once, a cell could not be read again: the output stops short of it.
        return ReportFailure(peaks.Failure());
    }
    ZQApp::CResult failure =
        ZQApp::CResult::Failure(ZQLib::ZQ::WaveWriteError, ZQLib::CResultDetail::FromErrno("standard output", errno));
    failure.message = "Failed to write file.";
    return ReportFailure(failure);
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
        return WriteTimeline(session, options.svg);
    }
    if (options.json && options.peaks > 0) {
        return WritePeaksJson(session, options.peaks);
    }
    if (options.json) {
        std::printf("%s\n", DumpJson(SongDetailJson(song)).c_str());
    } else {
        std::fputs(SongDetailText(song).c_str(), stdout);
    }
    return ExitSuccess;
}

}  // namespace ZQCard
