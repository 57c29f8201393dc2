#include "ui/logic/ExportPlan.h"

#include "app/OutputNames.h"
#include "ui/logic/TrackMatrixModel.h"

namespace ZQWC {

namespace {

constexpr size_t kExtensionLength = 3;

}  // namespace

std::vector<ZQApp::CCellOrPair> ExportTargets(const CTrackMatrixModel& matrix) {
    std::vector<ZQApp::CCellOrPair> targets;
    for (int track = 0; track < kTrackCount; ++track) {
        for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
            const CTrackCell& cell = matrix.Cell(vtrack, track);
            if (!matrix.Selection().Contains(cell.Index())) {
                continue;
            }
            if (!cell.paired) {
                targets.push_back(ZQApp::CCellOrPair::Single(cell.Cell()));
            } else if (track == ZQApp::CCellOrPair::PairOf(cell.Cell()).cell.track) {
                targets.push_back(ZQApp::CCellOrPair::PairOf(cell.Cell()));
            }
            // The pair's other track is written with its odd-numbered one.
        }
    }
    return targets;
}

std::string ExportBaseName(const std::string& chosenPath, const std::string& defaultExtension) {
    return ZQApp::ReplaceExtension(chosenPath, "." + defaultExtension.substr(0, kExtensionLength));
}

std::string OverwriteQuestion(const std::string& path) { return path + " already exists.\nDo you overwrite?"; }

}  // namespace ZQWC
