#pragma once

#include "app/Cell.h"

namespace ZQWC {

// The window program shows the cells of the application layer.
using ZQApp::CCell;
using ZQApp::FirstTrackOfPair;
using ZQApp::kCellCount;
using ZQApp::kStereoPairCount;
using ZQApp::kTrackCount;
using ZQApp::kVtrackCount;

// What GO does.
enum class EFunctionMode { Export = 0, Import = 1 };

// What one cell of the matrix shows and allows.
struct CTrackCell {
    int vtrack = 0;
    int track = 0;
    bool recorded = false;   // the V-track holds audio
    bool selected = false;   // shown as selected
    bool exportMode = true;  // only a recorded cell may be toggled on
    bool paired = false;     // part of a selected stereo pair: draws the link bar
    bool enabled = false;    // the song has this track

    CCell Cell() const { return {track, vtrack}; }
    int Index() const { return Cell().Index(); }

    // A click or the space key. An empty cell cannot change while exporting.
    void Toggle() {
        if (!exportMode || recorded) {
            selected = !selected;
        }
    }
};

}  // namespace ZQWC
