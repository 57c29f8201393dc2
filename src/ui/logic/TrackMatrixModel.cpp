/*
 * Holds the state of the matrix of tracks by V-tracks and turns clicks, link presses and bulk
 * commands into a cell selection. Each command adds or removes cells of selection_. SyncCells then
 * makes every CTrackCell's selected flag match selection_, and PublishSelection writes it to the
 * vector that the conversions read. The view, when one is set, hears of each changed cell, link
 * bar and link button.
 */
#include "ui/logic/TrackMatrixModel.h"

#include "app/SongCells.h"
#include "cardfs/Song.h"
#include "ui/logic/IMatrixView.h"

namespace ZQWC {

// published_ is a reference, so the vector must outlive the model; each cell learns its track and
// V-track from its index.
CTrackMatrixModel::CTrackMatrixModel(std::vector<uint8_t>& published) : published_(published) {
    for (int cell = 0; cell < kCellCount; ++cell) {
        cells_[cell].vtrack = CCell::FromIndex(cell).vtrack;
        cells_[cell].track = CCell::FromIndex(cell).track;
    }
}

void CTrackMatrixModel::CellChanged(int cell) {
    if (view_ != nullptr) {
        view_->CellChanged(cell);
    }
}

void CTrackMatrixModel::LinkBarChanged(int vtrack, int track) {
    if (view_ != nullptr) {
        // Both cells of a pair report the same bar, named by the row and the pair's first track.
        view_->LinkBarChanged(vtrack, FirstTrackOfPair(CCell{track, vtrack}.Pair()));
    }
}

void CTrackMatrixModel::SetMode(EFunctionMode mode) {
    mode_ = mode;
    // Changing the mode keeps the selection and only changes what Toggle allows.
    for (CTrackCell& cell : cells_) {
        cell.exportMode = mode == EFunctionMode::Export;
    }
}

void CTrackMatrixModel::SetLinkOn(int pair, bool on) {
    linkOn_[pair] = on;
    if (view_ != nullptr) {
        view_->LinkButtonChanged(pair);
    }
}

void CTrackMatrixModel::ShowSong(const ZQLib::ZQ::CSong* song) {
    for (CTrackCell& cell : cells_) {
        if (song != nullptr) {
            cell.recorded = ZQApp::IsRecorded(*song, cell.Cell());
            cell.enabled = ZQApp::IsAvailable(*song, cell.Cell());
        } else {
            cell.recorded = false;
            cell.enabled = false;
        }
        CellChanged(cell.Index());
    }
}

void CTrackMatrixModel::ClickCell(int cell) {
    cells_[cell].Toggle();
    CellChanged(cell);
    // Command runs even if Toggle refused, and SyncCells then restores the flag from selection_.
    Command(cells_[cell].vtrack, cells_[cell].track);
}

void CTrackMatrixModel::Command(int vtrack, int track) {
    const CCell here{track, vtrack};
    const CCell partner = here.Partner();
    CTrackCell& cell = At(here);
    if (mode_ == EFunctionMode::Export) {
        // With the pair linked, selecting or clearing one cell does the same to its partner in the
        // row: selecting track 1 of V-track 0 also adds track 2 there.
        const bool linked = linkOn_[here.Pair()];
        if (!cell.selected) {
            RemoveCell(vtrack, track);
            if (linked) {
                RemoveCell(partner.vtrack, partner.track);
                cell.paired = false;
                At(partner).paired = false;
            }
        } else if (linked) {
            AddCell(vtrack, track);
            AddCell(partner.vtrack, partner.track);
            cell.paired = true;
            At(partner).paired = true;
        } else {
            AddCell(vtrack, track);
        }
        LinkBarChanged(vtrack, track);
    } else {
        if (!cell.selected) {
            RemoveCell(vtrack, track);
        } else {
            // One cell, or the two cells of one pair in one row: anything else starts over.
            if (!At(partner).selected) {
                RemoveAll();
                PublishSelection();
            }
            AddCell(vtrack, track);
        }
    }
    // Toggle has already flipped the flag; this corrects it wherever selection_ disagrees.
    SyncCells();
    PublishSelection();
}

void CTrackMatrixModel::PressStereoLink(int pair) {
    SetLinkOn(pair, !linkOn_[pair]);
    const int first = FirstTrackOfPair(pair);
    // Both tracks of the pair are linked or unlinked, and each is synced and published as it is
    // done.
    for (int track : {first, first + 1}) {
        if (linkOn_[pair]) {
            LinkTrack(track);
        } else {
            UnlinkTrack(track);
        }
        SyncCells();
        PublishSelection();
    }
}

void CTrackMatrixModel::ExportAll() {
    for (int track = 0; track < kTrackCount; ++track) {
        for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
            CTrackCell& cell = At({track, vtrack});
            // Only recorded cells not yet selected are added; their flag is set here and the view
            // is told, so SyncCells finds nothing to change for them.
            if (cell.recorded && !cell.selected) {
                AddCell(vtrack, track);
                cell.selected = true;
                CellChanged(cell.Index());
            }
        }
    }
    for (int track = 0; track < kTrackCount; ++track) {
        // V-track 0 only serves to find the track's pair.
        if (linkOn_[CCell{track, 0}.Pair()]) {
            LinkTrack(track);
        }
    }
    SyncCells();
    PublishSelection();
}

void CTrackMatrixModel::ClearSelection() {
    RemoveAll();
    for (int track = 0; track < kTrackCount; ++track) {
        UnlinkTrack(track);
    }
    SyncCells();
    // Keeps the published list in step; the conversions must never see cells that
    // are no longer shown selected.
    PublishSelection();
}

void CTrackMatrixModel::SyncCells() {
    for (CTrackCell& cell : cells_) {
        const bool selected = selection_.Contains(cell.Index());
        if (cell.selected != selected) {
            cell.selected = selected;
            CellChanged(cell.Index());
        }
    }
}

void CTrackMatrixModel::PublishSelection() { selection_.PublishTo(published_); }

// Runs per track, and callers run it for both tracks of the pair; each call marks paired only on
// its own track's cells.
void CTrackMatrixModel::LinkTrack(int track) {
    for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
        const CCell partner = CCell{track, vtrack}.Partner();
        CTrackCell& cell = At({track, vtrack});
        // A row is linked when either of its two cells is selected and this cell is not yet
        // paired; both cells are added.
        if ((cell.selected || At(partner).selected) && !cell.paired) {
            AddCell(vtrack, track);
            AddCell(partner.vtrack, partner.track);
            cell.paired = true;
            LinkBarChanged(vtrack, track);
        }
    }
}

void CTrackMatrixModel::UnlinkTrack(int track) {
    for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
        CTrackCell& cell = At({track, vtrack});
        if (cell.paired) {
            cell.paired = false;
            // A cell without audio that only the link brought in leaves the selection; a recorded
            // cell stays selected.
            if (!cell.recorded) {
                RemoveCell(vtrack, track);
            }
            LinkBarChanged(vtrack, track);
        }
    }
}

}  // namespace ZQWC
