#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ui/logic/TrackCell.h"
#include "ui/logic/TrackSelection.h"

namespace ZQLib::ZQ {
class CSong;
}

namespace ZQWC {

class IMatrixView;

// The 64 cells, the four stereo links and the selection, with the rules that turn
// clicks into a selection: which cells a click selects, how a stereo link extends or
// shrinks it, and the published list of selected cells the conversions work through.
class CTrackMatrixModel {
public:
    // `published` receives the selected cells, ascending, after every change.
    explicit CTrackMatrixModel(std::vector<uint8_t>& published);

    void SetView(IMatrixView* view) { view_ = view; }

    CTrackCell& Cell(int cell) { return cells_[cell]; }
    const CTrackCell& Cell(int cell) const { return cells_[cell]; }
    const CTrackCell& Cell(int vtrack, int track) const { return cells_[CCell{track, vtrack}.Index()]; }
    const CTrackSelection& Selection() const { return selection_; }
    bool LinkOn(int pair) const { return linkOn_[pair]; }
    EFunctionMode Mode() const { return mode_; }

    // Export mode lets only recorded cells be selected; import mode any enabled one.
    void SetMode(EFunctionMode mode);
    // Sets a link button without touching the selection.
    void SetLinkOn(int pair, bool on);

    // Shows the song's recorded cells and enables the cells it offers; no song: every
    // cell empty and disabled.
    void ShowSong(const ZQLib::ZQ::CSong* song);

    // A click on a cell: the cell toggles itself, then the command runs.
    void ClickCell(int cell);
    // After the cell (vtrack, track) toggled itself: the selection follows it.
    void Command(int vtrack, int track);
    // A stereo-link button was pressed.
    void PressStereoLink(int pair);
    // Selects every recorded cell, extended by the links that are on.
    void ExportAll();
    // Empties the selection and drops every pairing.
    void ClearSelection();

    void AddCell(int vtrack, int track) { selection_.AddCell(vtrack, track); }
    void RemoveCell(int vtrack, int track) { selection_.RemoveCell(vtrack, track); }
    void RemoveAll() { selection_.RemoveAll(); }
    // Every cell shows whether it is in the selection; only changed cells are redrawn.
    void SyncCells();
    void PublishSelection();
    // While the pair's link is on: every row where this track's cell or its partner is
    // selected gets both cells selected, and this track's cell paired.
    void LinkTrack(int track);
    // Drops the pairing of this track's cells; an empty cell leaves the selection.
    void UnlinkTrack(int track);

private:
    CTrackCell& At(CCell cell) { return cells_[cell.Index()]; }
    void CellChanged(int cell);
    void LinkBarChanged(int vtrack, int track);

    std::array<CTrackCell, kCellCount> cells_;
    std::array<bool, kStereoPairCount> linkOn_{};
    EFunctionMode mode_ = EFunctionMode::Export;
    CTrackSelection selection_;
    std::vector<uint8_t>& published_;
    IMatrixView* view_ = nullptr;
};

}  // namespace ZQWC
