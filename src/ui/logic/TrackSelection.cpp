/*
 * Keeps the selected cell indices in the order they were added, with no index twice, and hands
 * them out sorted as bytes; AddCell and RemoveCell turn a (vtrack, track) pair into one cell
 * index, and Contains is a linear scan.
 */
#include "ui/logic/TrackSelection.h"

#include <algorithm>

#include "ui/logic/TrackCell.h"

namespace ZQWC {

void CTrackSelection::AddCell(int vtrack, int track) {
    const int cell = CCell{track, vtrack}.Index();
    if (!Contains(cell)) {
        cells_.push_back(cell);
    }
}

void CTrackSelection::RemoveCell(int vtrack, int track) { std::erase(cells_, CCell{track, vtrack}.Index()); }

bool CTrackSelection::Contains(int cell) const { return std::find(cells_.begin(), cells_.end(), cell) != cells_.end(); }

void CTrackSelection::PublishTo(std::vector<uint8_t>& target) const {
    target.clear();
    for (int cell : cells_) {
        target.push_back(static_cast<uint8_t>(cell));
    }
    // Only the copy is sorted, so the stored order of adding stays as it was.
    std::sort(target.begin(), target.end());
}

}  // namespace ZQWC
