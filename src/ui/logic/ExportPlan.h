#pragma once

#include <string>
#include <vector>

#include "app/Cell.h"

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

// The question before an existing file is replaced, with its title.
std::string OverwriteQuestion(const std::string& path);
inline constexpr const char* kOverwriteQuestionTitle = "Confirm File Replace";

}  // namespace ZQWC
