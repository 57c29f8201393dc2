#pragma once

namespace ZQWC {

// Told by the matrix model when something it shows has to be drawn again.
class IMatrixView {
public:
    virtual ~IMatrixView() = default;
    // A cell's recorded, selected, paired or enabled state changed.
    virtual void CellChanged(int cell) = 0;
    // The link bar between the cells of the pair starting at `firstTrack` in that row.
    virtual void LinkBarChanged(int vtrack, int firstTrack) = 0;
    // A stereo-link button was switched on or off.
    virtual void LinkButtonChanged(int pair) = 0;
};

}  // namespace ZQWC
