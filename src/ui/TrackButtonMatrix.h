#pragma once

#include <QFont>
#include <QPoint>

#include <functional>
#include <memory>
#include <vector>

#include "ui/TrackButton.h"

namespace ZQWC {

class CTrackMatrixModel;

// The grid of cell buttons: creates them over the matrix model's cells and moves the
// keyboard focus between them on arrow keys.
class CTrackButtonMatrix {
public:
    // Moves the focus to the neighbour cell, clamped at the edges of the grid.
    class CCaretModifier : public CTrackButton::ICaretModifier {
    public:
        explicit CCaretModifier(CTrackButtonMatrix& matrix) : matrix_(matrix) {}
        void Move(CTrackButton& cell, int direction) override;

    private:
        CTrackButtonMatrix& matrix_;
    };

    CTrackButtonMatrix(int vtrackCount, int trackCount);
    ~CTrackButtonMatrix();
    CTrackButtonMatrix(const CTrackButtonMatrix&) = delete;
    CTrackButtonMatrix& operator=(const CTrackButtonMatrix&) = delete;

    // Creates the cells as children of `parent`, cell k over the model's cell k, each
    // at `position(vtrack, track)`.
    void Create(QWidget* parent, CTrackMatrixModel& model, CTrackButton::ICommander* commander,
                CTrackButton::ICommander* activator, const std::function<QPoint(int, int)>& position);

    int vtrackCount() const { return vtrackCount_; }
    int trackCount() const { return trackCount_; }
    CTrackButton* Cell(int cell) const { return cells_[cell]; }
    CTrackButton* Cell(int vtrack, int track) const { return cells_[track * vtrackCount_ + vtrack]; }
    int CellCount() const { return static_cast<int>(cells_.size()); }

private:
    int vtrackCount_;
    int trackCount_;
    std::unique_ptr<CCaretModifier> caretModifier_;
    std::vector<CTrackButton*> cells_;  // owned by their parent widget
    QFont font_;
};

}  // namespace ZQWC
