#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZQWC {

class CTrackMatrixModel;

// One output file of an export: a cell, or a stereo pair under its even track (from 0)
// with the partner cell of the odd track.
struct CExportJob {
    int vtrack = 0;  // from 0
    int track = 0;   // from 0
    uint8_t cell = 0;
    uint8_t partner = 0;
    bool paired = false;
};

// The outputs of an export in the order they are written: track by track, V-track by
// V-track within a track; every selected cell once, and a selected pair once, under its
// even track.
std::vector<CExportJob> PlanExport(const CTrackMatrixModel& matrix);

// The file one output is written to: the chosen path with the job's suffix before its
// extension, then the extension replaced by "." and the first three characters of the
// save dialog's default extension.
std::string ExportOutputPath(const std::string& chosenPath, const CExportJob& job, const std::string& defaultExtension);

// The progress dialog's title while the file is written: its name and extension, then
// " exporting...".
std::string ExportProgressTitle(const std::string& outputPath);
inline constexpr const char* kImportProgressTitle = "Importing...";

// The question before an existing file is replaced, with its title.
std::string OverwriteQuestion(const std::string& path);
inline constexpr const char* kOverwriteQuestionTitle = "Confirm File Replace";

}  // namespace ZQWC
