/*
 * Moves a matrix caret one step for an arrow key, then clamps both coordinates into the grid so
 * the edges stop it.
 */
#include "ui/logic/CaretMove.h"

#include <algorithm>

namespace ZQWC {

CCaretPosition MoveCaret(CCaretPosition from, int direction, int vtrackCount, int trackCount) {
    CCaretPosition to = from;
    switch (direction) {
    case CaretLeft:
        to.track -= 1;
        break;
    case CaretRight:
        to.track += 1;
        break;
    case CaretUp:
        to.vtrack -= 1;
        break;
    case CaretDown:
        to.vtrack += 1;
        break;
    // An unknown direction leaves the position as it was, apart from the clamping below.
    default:
        break;
    }
    // Both counts must be at least 1, because std::clamp requires the low bound to be no greater
    // than the high bound.
    to.track = std::clamp(to.track, 0, trackCount - 1);
    to.vtrack = std::clamp(to.vtrack, 0, vtrackCount - 1);
    return to;
}

}  // namespace ZQWC
