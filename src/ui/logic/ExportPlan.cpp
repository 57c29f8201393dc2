#include "ui/logic/ExportPlan.h"

#include "app/OutputNames.h"
#include "ui/logic/TrackMatrixModel.h"
#include "ui/logic/WaveFileFilters.h"

namespace ZQWC {

namespace {

constexpr size_t kExtensionLength = 3;

}  // namespace

std::vector<CExportJob> PlanExport(const CTrackMatrixModel& matrix) {
    std::vector<CExportJob> jobs;
    for (int track = 0; track < kTrackCount; ++track) {
        for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
            const CTrackCell& cell = matrix.Cell(vtrack, track);
            if (!matrix.Selection().Contains(cell.Index())) {
                continue;
            }
            if (track % 2 == 1 && cell.paired) {
                continue;  // written with the pair's even track
            }
            CExportJob job;
            job.vtrack = vtrack;
            job.track = track;
            job.cell = static_cast<uint8_t>(cell.Index());
            job.partner = static_cast<uint8_t>(CellIndex(vtrack, PartnerTrack(track)));
            job.paired = cell.paired;
            jobs.push_back(job);
        }
    }
    return jobs;
}

std::string ExportOutputPath(const std::string& chosenPath, const CExportJob& job,
                             const std::string& defaultExtension) {
    const std::string named = ZQApp::BuildExportFileName(chosenPath, job.vtrack, job.track, job.paired);
    return ReplaceExtension(named, "." + defaultExtension.substr(0, kExtensionLength));
}

std::string ExportProgressTitle(const std::string& outputPath) {
    const size_t slash = outputPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
    return name + " exporting...";
}

std::string OverwriteQuestion(const std::string& path) { return path + " already exists.\nDo you overwrite?"; }

}  // namespace ZQWC
