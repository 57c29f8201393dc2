#pragma once

#include <cstdint>
#include <vector>

namespace ZQWC {

// The selected cells in the order they were added; no cell twice.
class CTrackSelection {
public:
    // Appends the cell unless it is already there.
    void AddCell(int vtrack, int track);
    void RemoveCell(int vtrack, int track);
    void RemoveAll() { cells_.clear(); }

    bool Contains(int cell) const;
    int Count() const { return static_cast<int>(cells_.size()); }
    const std::vector<int>& Cells() const { return cells_; }

    // Replaces `target` with the selected cells, ascending, one byte each.
    void PublishTo(std::vector<uint8_t>& target) const;

private:
    std::vector<int> cells_;
};

}  // namespace ZQWC
