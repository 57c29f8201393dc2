// zqcard export: cells and stereo pairs of a song into wave files, one file each.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/OutputNames.h"
#include "cardfs/ModelTable.h"
#include "cli/CardSession.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/Interrupt.h"
#include "cli/TerminalProgress.h"

namespace ZQCard {

using namespace ZQLib::ZQ;

namespace {

struct CExportJob {
    CCellArgument cell;
    std::string path;
};

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

// The cells as given, each once, in the order first given; "all" is handled apart.
// Nothing when one is malformed, which has then been reported.
std::optional<std::vector<CCellArgument>> ParseCells(const std::vector<std::string>& texts) {
    std::vector<CCellArgument> cells;
    for (const std::string& text : texts) {
        std::string problem;
        const std::optional<CCellArgument> cell = ParseCellArgument(text, &problem);
        if (!cell) {
            ReportUsageError(problem);
            return std::nullopt;
        }
        if (std::find(cells.begin(), cells.end(), *cell) == cells.end()) {
            cells.push_back(*cell);
        }
    }
    return cells;
}

// A failure of the card as a whole rather than of one cell's export.
bool IsCardFailure(EResultCode code) { return code == NotSeriesCard || code == CardReadError; }

// Every recorded cell of the loaded song, on its own, track by track.
std::vector<CCellArgument> RecordedCells(const CCardSession& session) {
    std::vector<CCellArgument> cells;
    const CSong& song = *session.volume.song;
    for (int track = 0; track < session.TrackCount(); ++track) {
        for (int vtrack = 0; vtrack < kVtracksPerTrack; ++vtrack) {
            CCellArgument cell{track, vtrack, false};
            if (session.HasCell(cell) && song.occupied[cell.Cell()] != 0) {
                cells.push_back(cell);
            }
        }
    }
    return cells;
}

}  // namespace

int RunExport(const ExportOptions& options) {
    const std::optional<EWaveFileType> type = WaveTypeOfOutputName(options.output);
    if (!type) {
        return ReportUsageError("output '" + options.output + "' must end in .wav (RIFF WAVE), .aif or .aiff (AIFF)");
    }
    const bool all = std::find(options.cells.begin(), options.cells.end(), "all") != options.cells.end();
    if (all && options.cells.size() > 1) {
        return ReportUsageError("'all' takes no further cells");
    }
    std::vector<CCellArgument> cells;
    if (!all) {
        std::optional<std::vector<CCellArgument>> parsed = ParseCells(options.cells);
        if (!parsed) {
            return ExitUsage;
        }
        cells = std::move(*parsed);
    }

    CCardSession session;
    if (const int status = session.OpenSong(options.card, options.song); status != ExitSuccess) {
        return status;
    }
    if (all) {
        cells = RecordedCells(session);
        if (cells.empty()) {
            PrintMessage("the song has no recorded cell; nothing written");
        }
    }
    for (const CCellArgument& cell : cells) {
        if (!session.HasCell(cell)) {
            return ReportUsageError("cell " + cell.Text() + " is beyond the song's " +
                                    std::to_string(session.TrackCount()) + " tracks");
        }
    }

    std::vector<CExportJob> jobs;
    bool anyExists = false;
    for (const CCellArgument& cell : cells) {
        CExportJob job{cell, ZQApp::BuildExportFileName(options.output, cell.vtrack, cell.track, cell.paired)};
        if (!options.force && Exists(job.path)) {
            PrintMessage(job.path + " already exists.");
            anyExists = true;
        }
        jobs.push_back(std::move(job));
    }
    if (anyExists) {
        PrintMessage("nothing written; --force overwrites");
        return ExitUsage;
    }

    CCardVolume& volume = session.volume;
    const uint32_t rate = SampleRate(volume.song->info);
    const bool showProgress = !options.quiet && CTerminalProgress::StderrIsTerminal();
    const CInterruptGuard guard;  // from the first file created to the last one put in place
    int firstFailure = ExitSuccess;
    std::vector<std::string> notExported;
    for (size_t next = 0; next < jobs.size(); ++next) {
        const CExportJob& job = jobs[next];
        if (InterruptRequested()) {
            PrintMessage("interrupted");
            return InterruptExitStatus();
        }
        const uint8_t a = job.cell.Cell();
        const uint8_t b = job.cell.PartnerCell();
        const bool stereo = job.cell.paired;
        volume.selectedCells = stereo ? std::vector<uint8_t>{a, b} : std::vector<uint8_t>{a};
        volume.PrepareExport(a, b, stereo);
        volume.waveFile = std::make_unique<CWaveFileInfo>(job.path, *type);
        CTerminalProgress progress(rate, showProgress);
        progress.SetTitle(FileNameOf(job.path) + " exporting...");
        volume.progress = &progress;
        const bool exported = volume.Export(a, b, stereo);
        volume.progress = nullptr;
        progress.Finish();
        ReportNote(volume.lastNote);
        if (!exported) {
            // The other cells are still worth having; the first failure decides the status.
            const int status = ReportFailure(volume);
            if (firstFailure == ExitSuccess) {
                firstFailure = status;
            }
            notExported.push_back(job.cell.Text());
            if (IsCardFailure(volume.lastResult)) {
                // The card itself is gone or unreadable: every other cell would fail alike.
                for (size_t rest = next + 1; rest < jobs.size(); ++rest) {
                    notExported.push_back(jobs[rest].cell.Text());
                }
                break;
            }
            continue;
        }
        std::printf("%s\n", job.path.c_str());
        std::fflush(stdout);
        if (progress.WasCancelled()) {
            PrintMessage("interrupted; " + job.path + " holds the part exported so far");
            return InterruptExitStatus();
        }
        if (volume.waveFile->frameCount == 0) {
            PrintMessage("cell " + job.cell.Text() + " has no audio; wrote 0 frames");
        }
    }
    if (!notExported.empty() && jobs.size() > 1) {
        std::string list;
        for (const std::string& cell : notExported) {
            list += (list.empty() ? "" : ", ") + cell;
        }
        PrintMessage("not exported: " + list);
    }
    return firstFailure;
}

}  // namespace ZQCard
