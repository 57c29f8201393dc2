#pragma once

#include "base/ResultDetail.h"
#include "cardfs/ResultCode.h"

namespace ZQLib::ZQ {

class CCardVolume;

// The refusals of an import that need nothing of the card but its song: the import's
// source (the volume's waveFile and range) and target cells (selectedCells). The import
// makes them before it touches the card, and a program may make them earlier to refuse
// at once. Ok, or the refusal's code with what it concerned in `why`.

// A source without channels, at another rate than the song's, or shorter than a second;
// a song of unknown data type; no target cell, or one the song's table does not have.
EResultCode CheckImportSource(const CCardVolume& volume, CResultDetail& why);

// Less free space on the card than the import adds to the take data for its target
// cells; Ok when the free space cannot be learned.
EResultCode CheckImportSpace(const CCardVolume& volume, CResultDetail& why);

}  // namespace ZQLib::ZQ
