#pragma once

#include <string>

namespace ZQLib::ZQ {

// The name of one export's output file: `path` with the cell's suffix put in front of
// its extension. A single cell gets "_TT_VV" (track, V-track), a stereo pair of the even
// track `track` and its partner "_TTUU_VV"; the numbers are 1-based, two digits each:
// take.wav gives take_03_02.wav for track 3 (index 2), V-track 2 (index 1), and
// take_0304_02.wav for the pair of tracks 3 and 4.
//
// `vtrack` and `track` are indexes from 0. The extension is the part of the file name
// from its last "."; a name without one gets the suffix at its end, and a "." in a
// folder name is not taken for an extension.
std::string BuildExportFileName(const std::string& path, int vtrack, int track, bool paired);

}  // namespace ZQLib::ZQ
