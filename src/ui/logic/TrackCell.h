#pragma once

#include "ui/logic/CellGrid.h"

namespace ZQWC {

// What one cell of the matrix shows and allows.
struct CTrackCell {
    int vtrack = 0;
    int track = 0;
    bool recorded = false;   // the V-track holds audio
    bool selected = false;   // shown as selected
    bool exportMode = true;  // only a recorded cell may be toggled on
    bool paired = false;     // part of a selected stereo pair: draws the link bar
    bool enabled = false;    // the song has this track

    int Index() const { return CellIndex(vtrack, track); }

    // A click or the space key. An empty cell cannot change while exporting.
    void Toggle() {
        if (!exportMode || recorded) {
            selected = !selected;
        }
    }
};

}  // namespace ZQWC
