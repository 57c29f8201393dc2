#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/Cell.h"
#include "wavefile/WaveFileInfo.h"

namespace ZQWC {

class CTrackMatrixModel;

// The cells and stereo pairs of an export in the order they are written: track by
// track, V-track by V-track within a track; every selected cell once, and a selected
// pair once, under its odd-numbered track.
std::vector<ZQApp::CCellOrPair> ExportTargets(const CTrackMatrixModel& matrix);

// The name every output is named after: the path chosen in the save dialog with its
// extension replaced by "." and the first three characters of the dialog's default
// extension ("take.aiff" with "aif" gives "take.aif").
std::string ExportBaseName(const std::string& chosenPath, const std::string& defaultExtension);

// The name every output is named after and the type they are written in, from the path
// chosen in the save dialog and its filter. An extension the user typed decides the type
// (".wav" RIFF WAVE, ".aif" or ".aiff" AIFF, in any letter case) whatever the filter
// says; any other name takes the filter's type and extension.
struct CExportChoice {
    std::string basePath;
    ZQLib::ZQ::EWaveFileType type = ZQLib::ZQ::EWaveFileType::Riff;
    bool operator==(const CExportChoice&) const = default;
};
CExportChoice ChooseExportFile(const std::string& chosenPath, int filterIndex);

// The file name the outputs of a drag out of the window are named after: the song's
// name, made safe for a file name ("/" and control characters become "_", spaces at
// its ends go), or "Song 0007" for a song without one; then "." and `extension`.
std::string DragOutFileName(const std::string& songName, uint16_t songNumber, const std::string& extension);

// The question before an existing file is replaced, with its title.
std::string OverwriteQuestion(const std::string& path);
inline constexpr const char* kOverwriteQuestionTitle = "Confirm File Replace";

}  // namespace ZQWC
