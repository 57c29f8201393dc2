#pragma once

#include <string>

#include "app/Cell.h"

namespace ZQLib::ZQ {
class CSong;
}

namespace ZQWC {

// What a cell of the matrix says when the pointer rests on it: which cell it is and, for
// a recorded one, the length of its export (to the end of its last event), its number of
// takes and of events. Nothing without a song.
std::string CellToolTip(const ZQLib::ZQ::CSong* song, ZQApp::CCell cell);

// A time of `seconds` as "m:ss.s" ("0:07.5", "12:00.0").
std::string SongTimeText(double seconds);

}  // namespace ZQWC
