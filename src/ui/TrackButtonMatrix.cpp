/*
 * Builds the grid of cell buttons and moves the keyboard focus between them. Create makes one
 * button per model cell and gives each the shared caret modifier, the commander, the activator and
 * the small caption font. It places each button with the caller's position function. The caret
 * modifier asks MoveCaret for a cell's neighbour and focuses the button stored at that place, so
 * Create must run before any Move.
 */
#include "ui/TrackButtonMatrix.h"

#include "ui/logic/CaretMove.h"
#include "ui/logic/TrackMatrixModel.h"

namespace ZQWC {

namespace {

constexpr int kCaptionPixelSize = 8;

}  // namespace

void CTrackButtonMatrix::CCaretModifier::Move(CTrackButton& cell, int direction) {
    // MoveCaret receives the grid's size, and the target is then read through Cell(vtrack, track),
    // which indexes cells_ as track * vtrackCount_ + vtrack.
    const CCaretPosition to =
        MoveCaret({cell.vtrack(), cell.track()}, direction, matrix_.vtrackCount(), matrix_.trackCount());
    // When there is no button at the target place, the focus stays where it is.
    if (CTrackButton* target = matrix_.Cell(to.vtrack, to.track)) {
        target->setFocus(Qt::OtherFocusReason);
    }
}

CTrackButtonMatrix::CTrackButtonMatrix(int vtrackCount, int trackCount)
    : vtrackCount_(vtrackCount), trackCount_(trackCount), caretModifier_(std::make_unique<CCaretModifier>(*this)) {
    font_.setPixelSize(kCaptionPixelSize);
    font_.setWeight(QFont::Normal);
}

CTrackButtonMatrix::~CTrackButtonMatrix() = default;

void CTrackButtonMatrix::Create(QWidget* parent, CTrackMatrixModel& model, CTrackButton::ICommander* commander,
                                CTrackButton::ICommander* activator, const std::function<QPoint(int, int)>& position) {
    cells_.assign(static_cast<size_t>(vtrackCount_ * trackCount_), nullptr);
    for (int k = 0; k < vtrackCount_ * trackCount_; ++k) {
        auto* cell = new CTrackButton(model.Cell(k), parent);
        cell->SetCommander(commander);
        cell->SetCaretModifier(caretModifier_.get());
        cell->SetActivator(activator);
        cell->setFont(font_);
        cell->move(position(cell->vtrack(), cell->track()));
        cells_[k] = cell;
    }
}

}  // namespace ZQWC
