#pragma once

#include <string>

#include "app/Result.h"
#include "app/SongOverview.h"
#include "cardfs/SongList.h"

namespace ZQCard {

// The peak columns of the timeline's lanes: one per pixel of their width.
inline constexpr int kSvgPeakColumns = 1000;

// The song's timeline as a standalone SVG document: a time axis in seconds, and one lane
// per recorded cell, a group <g class="cell" data-track="T" data-vtrack="V"> (both from
// 1) labelled "T/V", holding its events as boxes (class "event", or "event silent" for
// one that holds no audio) and its peaks inside them; a cell whose take data could not be
// read says so in its lane (class "failure"). `overview` has kSvgPeakColumns columns, or
// none (lanes without peaks).
std::string TimelineSvg(const ZQLib::ZQ::CSongInfo& info, const ZQApp::CSongOverview& overview);

// Writes `text` to `path`: into a new file beside it, flushed, then renamed into place,
// so a failure leaves what was there. Refuses a folder and the card's own files (below
// `dataDirectoryPath`).
ZQApp::CResult WriteTextFile(const std::string& path, const std::string& text, const std::string& dataDirectoryPath);

}  // namespace ZQCard
