/*
 * Plans an export's output files and runs them one by one through a session. For each output, the
 * card volume is pointed at the output's cells, a new wave file and a progress watch, and then it
 * exports. Afterwards the volume's selection is restored, and the result, any cancel and the frame
 * count go to the listener, which may skip an output or stop the run.
 */
#include "app/ExportPlan.h"

#include <memory>

#include "app/CancelWatch.h"
#include "app/CardSession.h"
#include "app/OutputNames.h"

namespace ZQApp {

using namespace ZQLib::ZQ;

std::vector<CExportOutput> PlanExport(const std::vector<CCellOrPair>& targets, const std::string& chosenPath,
                                      EWaveFileType type) {
    std::vector<CExportOutput> outputs;
    outputs.reserve(targets.size());
    for (const CCellOrPair& target : targets) {
        CExportOutput output;
        output.cells = target;
        output.path = BuildExportFileName(chosenPath, target.cell.vtrack, target.cell.track, target.paired);
        output.type = type;
        // exists is taken when the export is planned, so the listener's Begin can ask before
        // replacing a file; the file may change before it is written.
        output.exists = PathExists(output.path);
        outputs.push_back(std::move(output));
    }
    return outputs;
}

CConversionOutcome CCardSession::Export(const CExportOutput& output, IProgressUI* progress) {
    CConversionOutcome outcome;
    if (!volume_.song) {
        outcome.result = CResult::Failure(TrackReadError, ZQLib::CResultDetail::Of(output.path, "no song is loaded"));
        return outcome;
    }
    // The volume's list of selected cells is the window program's published selection:
    // it names this output's cells only while the export runs.
    const std::vector<uint8_t> selected = volume_.selectedCells;
    const uint8_t left = static_cast<uint8_t>(output.cells.Left().Index());
    const uint8_t right = static_cast<uint8_t>(output.cells.Right().Index());
    volume_.selectedCells = output.cells.Indices();
    volume_.PrepareExport(left, right, output.cells.paired);
    volume_.waveFile = std::make_unique<CWaveFileInfo>(output.path, output.type);
    CCancelWatch watch(progress);
    // The volume gets null when no sink was given. The pointer is cleared right after the export
    // so the volume keeps no pointer to the watch, which lives only in this call.
    volume_.progress = watch.Attached();
    volume_.Export(left, right, output.cells.paired);
    volume_.progress = nullptr;
    volume_.selectedCells = selected;
    outcome.result = CResult::Of(volume_);
    // The conversion reports a stop as a success, so a cancel counts only when the result
    // succeeded. The frame count is 0 on failure.
    outcome.cancelled = watch.Cancelled() && outcome.result.Succeeded();
    outcome.frames = outcome.result.Succeeded() ? volume_.waveFile->frameCount : 0;
    return outcome;
}

void RunExport(CCardSession& session, const std::vector<CExportOutput>& outputs, IExportListener& listener) {
    for (const CExportOutput& output : outputs) {
        const IExportListener::EStep step = listener.Begin(output);
        if (step == IExportListener::EStep::Stop) {
            return;
        }
        if (step == IExportListener::EStep::Skip) {
            continue;
        }
        const CConversionOutcome outcome = session.Export(output, listener.Progress(output));
        if (!listener.End(output, outcome)) {
            return;
        }
    }
}

}  // namespace ZQApp
