/*
 * Decides what an export writes and what names the outputs get. ExportTargets reads the matrix
 * selection and turns each selected cell, or each selected stereo pair, into one output.
 * ChooseExportFile combines the save dialog's path and filter into a base name and a file type.
 * DragOutFileName builds a name that can be used as a file name from a song's name or its number.
 */
#include "ui/logic/ExportPlan.h"

#include <cstdio>

#include "app/OutputNames.h"
#include "ui/logic/TrackMatrixModel.h"
#include "ui/logic/WaveFileFilters.h"

namespace ZQWC {

namespace {

// Extensions are cut to three characters, so a default extension of "aiff" yields ".aif".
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

CExportChoice ChooseExportFile(const std::string& chosenPath, int filterIndex) {
    using ZQLib::ZQ::EWaveFileType;
    const std::optional<EWaveFileType> typed = ZQApp::WaveTypeOfName(chosenPath);
    if (!typed) {
        const CWaveFileFilter& filter = FilterEntry(filterIndex);
        // Only a filter whose waveType is AIFF gives AIFF; every other filter, including one with
        // no type, gives RIFF WAVE.
        const EWaveFileType type =
            filter.waveType == static_cast<int>(EWaveFileType::Aiff) ? EWaveFileType::Aiff : EWaveFileType::Riff;
        return {ExportBaseName(chosenPath, DefaultExtension(filterIndex)), type};
    }
    // The extension of the type's own filter entry: "take.aiff" is written as take.aif.
    const int ownFilter = *typed == EWaveFileType::Aiff ? 2 : 1;
    return {ExportBaseName(chosenPath, DefaultExtension(ownFilter)), *typed};
}

std::string DragOutFileName(const std::string& songName, uint16_t songNumber, const std::string& extension) {
    std::string name;
    for (const char c : songName) {
        const auto byte = static_cast<unsigned char>(c);
        // Only '/', bytes below 0x20 and DEL (0x7F) are replaced; every other byte, including
        // those of multibyte UTF-8 characters, passes through unchanged.
        name += (c == '/' || byte < 0x20 || byte == 0x7F) ? '_' : c;
    }
    const size_t first = name.find_first_not_of(' ');
    const size_t last = name.find_last_not_of(' ');
    // A name made only of spaces has no non-space character, so it becomes empty and takes the
    // fallback below.
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    // "." and ".." name folders, and a name of dots alone would hide the file.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) {
        char fallback[16];
        // Song number 7 gives "Song 0007". Numbers above 9999 print all their digits, and the
        // 16-character buffer holds even the largest, 65535.
        std::snprintf(fallback, sizeof(fallback), "Song %04u", static_cast<unsigned>(songNumber));
        name = fallback;
    }
    return name + "." + extension;
}

std::string OverwriteQuestion(const std::string& path) { return path + " already exists.\nDo you overwrite?"; }

}  // namespace ZQWC
