#pragma once

namespace ZQWC {

// Arrow keys on a cell.
enum ECaretDirection { CaretLeft = 0, CaretRight = 1, CaretUp = 2, CaretDown = 3 };

struct CCaretPosition {
    int vtrack = 0;
    int track = 0;
    bool operator==(const CCaretPosition&) const = default;
};

// The neighbour in that direction; the edges hold (no wrap-around).
CCaretPosition MoveCaret(CCaretPosition from, int direction, int vtrackCount, int trackCount);

}  // namespace ZQWC
