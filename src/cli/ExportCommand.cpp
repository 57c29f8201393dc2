// zqcard export: cells and stereo pairs of a song into wave files, one file each.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/CardSession.h"
#include "app/ExportPlan.h"
#include "app/OutputNames.h"
#include "app/SongCells.h"
#include "cli/CommandArguments.h"
#include "cli/Commands.h"
#include "cli/Diagnostics.h"
#include "cli/Interrupt.h"
#include "cli/OpenCard.h"
#include "cli/TerminalProgress.h"

namespace ZQCard {

using ZQApp::CCellOrPair;
using ZQApp::CExportOutput;

namespace {

// The cells as given, each once, in the order first given; "all" is handled apart.
// Nothing when one is malformed, which has then been reported.
std::optional<std::vector<CCellOrPair>> ParseCells(const std::vector<std::string>& texts) {
    std::vector<CCellOrPair> cells;
    for (const std::string& text : texts) {
        std::string problem;
        const std::optional<CCellOrPair> cell = ParseCellArgument(text, &problem);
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

// Shows each output's progress on the terminal, prints the name of each file written
// and every failure, and stops at an interrupt or when the card itself fails.
class CExportReport : public ZQApp::IExportListener {
public:
    CExportReport(uint32_t sampleRate, bool showProgress) : sampleRate_(sampleRate), showProgress_(showProgress) {}

    EStep Begin(const CExportOutput&) override {
        if (InterruptRequested()) {
            PrintMessage("interrupted");
            interrupted = true;
            return EStep::Stop;
        }
        return EStep::Write;
    }

    ZQLib::ZQ::IProgressUI* Progress(const CExportOutput& output) override {
        progress_.emplace(sampleRate_, showProgress_);
        progress_->SetTitle(ZQApp::ExportTitle(output.path));
        return &*progress_;
    }

    bool End(const CExportOutput& output, const ZQApp::CConversionOutcome& outcome) override {
        progress_->Finish();
        ++ended;
        ReportNote(outcome.result.note);
        if (!outcome.result.Succeeded()) {
            // The other cells are still worth having; the first failure decides the status.
            const int status = ReportFailure(outcome.result);
            if (firstFailure == ExitSuccess) {
                firstFailure = status;
            }
            notExported.push_back(output.cells.Text());
            // When the song's take data or the card itself cannot be read, every other
            // cell, all of the one song, would fail alike.
            stoppedBySong = outcome.result.ConcernsWholeSong();
            return !stoppedBySong;
        }
        std::printf("%s\n", output.path.c_str());
        std::fflush(stdout);
        if (outcome.cancelled) {
            PrintMessage("interrupted; " + output.path + " holds the part exported so far");
            interrupted = true;
            return false;
        }
        if (outcome.frames == 0) {
            PrintMessage("cell " + output.cells.Text() + " has no audio; wrote 0 frames");
        }
        return true;
    }

    int firstFailure = ExitSuccess;
    bool interrupted = false;
    bool stoppedBySong = false;
    size_t ended = 0;
    std::vector<std::string> notExported;

private:
    uint32_t sampleRate_;
    bool showProgress_;
    std::optional<CTerminalProgress> progress_;
};

}  // namespace

int RunExport(const ExportOptions& options) {
    const std::optional<ZQLib::ZQ::EWaveFileType> type = ZQApp::WaveTypeOfName(options.output);
    if (!type) {
        return ReportUsageError("output '" + options.output + "' must end in .wav (RIFF WAVE), .aif or .aiff (AIFF)");
    }
    const bool all = std::find(options.cells.begin(), options.cells.end(), "all") != options.cells.end();
    if (all && options.cells.size() > 1) {
        return ReportUsageError("'all' takes no further cells");
    }
    std::vector<CCellOrPair> targets;
    if (!all) {
        std::optional<std::vector<CCellOrPair>> parsed = ParseCells(options.cells);
        if (!parsed) {
            return ExitUsage;
        }
        targets = std::move(*parsed);
    }

    ZQApp::CCardSession session;
    if (const int status = OpenSong(session, options.card, options.song); status != ExitSuccess) {
        return status;
    }
    const ZQLib::ZQ::CSong& song = *session.Song();
    if (all) {
        for (const ZQApp::CCell cell : ZQApp::RecordedCells(song)) {
            targets.push_back(CCellOrPair::Single(cell));
        }
        if (targets.empty()) {
            PrintMessage("the song has no recorded cell; nothing written");
        }
    }
    for (const CCellOrPair& target : targets) {
        if (const std::string reason = ZQApp::UnavailableReason(song, target); !reason.empty()) {
            return ReportUsageError(reason);
        }
    }

    const std::vector<CExportOutput> outputs = ZQApp::PlanExport(targets, options.output, *type);
    bool anyExists = false;
    for (const CExportOutput& output : outputs) {
        if (!options.force && output.exists) {
            PrintMessage(output.path + " already exists.");
            anyExists = true;
        }
    }
    if (anyExists) {
        PrintMessage("nothing written; --force overwrites");
        return ExitUsage;
    }

    CExportReport report(session.SampleRate(), !options.quiet && CTerminalProgress::StderrIsTerminal());
    const CInterruptGuard guard;  // from the first file created to the last one put in place
    ZQApp::RunExport(session, outputs, report);
    if (report.interrupted) {
        return InterruptExitStatus();
    }
    if (report.stoppedBySong) {
        for (size_t rest = report.ended; rest < outputs.size(); ++rest) {
            report.notExported.push_back(outputs[rest].cells.Text());
        }
    }
    if (!report.notExported.empty() && outputs.size() > 1) {
        std::string list;
        for (const std::string& cell : report.notExported) {
            list += (list.empty() ? "" : ", ") + cell;
        }
        PrintMessage("not exported: " + list);
    }
    return report.firstFailure;
}

}  // namespace ZQCard
