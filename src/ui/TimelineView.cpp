/*
 * Draws a song overview as a horizontally scaled timeline and maps presses and Ctrl+wheel back to
 * blocks and cells. PlotWidth is the plot area at the current zoom, UpdateSize fixes the widget's
 * size from it and the lane count, and XOfBlock and BlockAtX convert between blocks and x through
 * spanBlocks. Painting covers only the exposed rectangle: axis, then each exposed lane with
 * events, peaks and a label kept at the exposed left edge, then the start and playing markers.
 * Wheel zoom is not applied here but sent out as ZoomRequested.
 */
#include "ui/TimelineView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ZQWC {

using ZQApp::CCell;
using ZQApp::COverviewCell;
using ZQApp::CPeak;

namespace {

// Uses as many decimals as the tick step needs: 0 for steps of 1 s or more, 1 down to 0.1 s, else
// 2. Under a minute it is plain seconds; from 60 on, minutes and zero-padded seconds, e.g. 75.5 s
// at step 0.5 gives "1:15.5" and 125 s at step 5 gives "2:05".
QString TimeText(double seconds, double step) {
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : 2;
    if (seconds < 60) {
        return QString::number(seconds, 'f', decimals);
    }
    const int minutes = static_cast<int>(seconds / 60);
    const double rest = seconds - minutes * 60.0;
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, decimals == 0 ? 2 : 3 + decimals, 'f', decimals, QChar('0'));
}

}  // namespace

CTimelineView::CTimelineView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    UpdateSize();
}

void CTimelineView::SetOverview(std::shared_ptr<const ZQApp::CSongOverview> overview) {
    overview_ = std::move(overview);
    // A selected cell the new overview lacks is dropped, and zoom and start block are clamped to
    // the new song; with no overview the start goes back to 0.
    if (selected_ && (!overview_ || overview_->Find(*selected_) == nullptr)) {
        selected_.reset();
    }
    zoom_ = std::min(zoom_, MaxZoom());
    startBlock_ = overview_ ? std::min(startBlock_, overview_->spanBlocks) : 0;
    UpdateSize();
    update();
}

void CTimelineView::SetViewWidth(int width) {
    // The view width never drops below the label column plus 40 pixels, so the plot keeps some
    // room.
    viewWidth_ = std::max(width, kLabelWidth + 40);
    UpdateSize();
}

double CTimelineView::MaxZoom() const {
    if (!overview_ || overview_->columns <= 0) {
        return kMaxZoom;
    }
    // No further than one peak column a pixel.
    const double plot = std::max(viewWidth_ - kLabelWidth - 8, 1);
    return std::clamp(overview_->columns / plot, 1.0, kMaxZoom);
}

void CTimelineView::SetZoom(double zoom) {
    zoom = std::clamp(zoom, 1.0, MaxZoom());
    // An unchanged zoom neither resizes nor repaints.
    if (zoom == zoom_) {
        return;
    }
    zoom_ = zoom;
    UpdateSize();
    update();
}

int CTimelineView::PlotWidth() const {
    // The 8 pixels are a right margin after the plot; the width is at least 1, so BlockAtX and
    // PaintPeaks never divide by zero.
    return std::max(static_cast<int>(std::lround((viewWidth_ - kLabelWidth - 8) * zoom_)), 1);
}

void CTimelineView::UpdateSize() {
    const int lanes = overview_ ? static_cast<int>(overview_->cells.size()) : 0;
    // Lanes stack under the axis, each followed by a gap, plus one gap at the bottom; with no
    // lanes the height is still the axis plus one lane.
    const int height = kAxisHeight + lanes * (kLaneHeight + kLaneGap) + kLaneGap;
    setFixedSize(kLabelWidth + PlotWidth() + 8, std::max(height, kAxisHeight + kLaneHeight));
}

void CTimelineView::SetSelectedCell(std::optional<CCell> cell) {
    selected_ = cell;
    update();
}

void CTimelineView::SetStartBlock(uint32_t block) {
    startBlock_ = block;
    update();
}

void CTimelineView::SetPlayingBlock(std::optional<uint32_t> block) {
    if (block != playingBlock_) {
        playingBlock_ = block;
        update();
    }
}

double CTimelineView::XOfBlock(double block) const {
    const uint32_t span = overview_ ? overview_->spanBlocks : 0;
    // Linear over the plot: with spanBlocks 1000 and a plot 2000 pixels wide, block 250 sits at 44
    // + 500 = 544. A span of 0 puts every block at the label edge.
    return kLabelWidth + (span == 0 ? 0.0 : block * PlotWidth() / span);
}

uint32_t CTimelineView::BlockAtX(int x) const {
    const uint32_t span = overview_ ? overview_->spanBlocks : 0;
    // The inverse of XOfBlock, clamped to 0..spanBlocks, so a press on the label column gives
    // block 0 and one past the plot gives the span's end.
    const double block = double(x - kLabelWidth) * span / PlotWidth();
    return static_cast<uint32_t>(std::clamp(block, 0.0, double(span)));
}

QRect CTimelineView::LaneRect(CCell cell) const {
    if (!overview_) {
        return {};
    }
    // Lane i has the same top here as in paintEvent and mousePressEvent; a cell not in the
    // overview gets an empty rectangle.
    for (size_t i = 0; i < overview_->cells.size(); ++i) {
        if (overview_->cells[i].cell == cell) {
            const int top = kAxisHeight + static_cast<int>(i) * (kLaneHeight + kLaneGap);
            return QRect(0, top, width(), kLaneHeight);
        }
    }
    return {};
}

void CTimelineView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the exposed rectangle is filled and painted; lanes outside it are skipped.
    const QRect visible = event->rect();
    painter.fillRect(visible, palette().base());
    if (!overview_) {
        return;
    }
    PaintAxis(painter, visible);
    for (size_t i = 0; i < overview_->cells.size(); ++i) {
        const int top = kAxisHeight + static_cast<int>(i) * (kLaneHeight + kLaneGap);
        const QRect lane(0, top, width(), kLaneHeight);
        if (lane.intersects(visible)) {
            PaintLane(painter, overview_->cells[i], lane, visible);
        }
    }
    const auto marker = [&](double block, const QColor& color) {
        const int x = static_cast<int>(std::lround(XOfBlock(block)));
        painter.setPen(QPen(color, 1));
        painter.drawLine(x, 0, x, height());
    };
    // Both markers are drawn last so they lie over every lane; the start in red, the playing point
    // in green.
    marker(startBlock_, QColor(200, 40, 40));
    if (playingBlock_) {
        marker(*playingBlock_, QColor(20, 140, 60));
    }
}

void CTimelineView::PaintAxis(QPainter& painter, const QRect& visible) const {
    const double rate = overview_->sampleRate;
    painter.fillRect(QRect(visible.left(), 0, visible.width(), kAxisHeight), palette().window());
    painter.setPen(palette().windowText().color());
    painter.drawLine(visible.left(), kAxisHeight - 5, visible.right(), kAxisHeight - 5);
    // With no sample rate or no span only the baseline is drawn.
    if (rate == 0 || overview_->spanBlocks == 0) {
        return;
    }
    const double seconds = double(overview_->Frames()) / rate;
    const double pixelsPerSecond = PlotWidth() / seconds;
    // TimeTickStep is given the seconds that 70 pixels cover, so labels stay at least about that
    // far apart.
    const double step = ZQApp::TimeTickStep(70 / std::max(pixelsPerSecond, 1e-9));  // 70 px at least
    // Ticks start at the last step multiple at or before the exposed left edge, so a partly
    // exposed label is drawn whole; the loop ends 40 pixels (half a label) past the right edge.
    const double first = std::floor(std::max(0.0, (visible.left() - kLabelWidth) / pixelsPerSecond) / step) * step;
    for (double at = first; at <= seconds + 1e-9; at += step) {
        const int x = static_cast<int>(std::lround(kLabelWidth + at * pixelsPerSecond));
        if (x > visible.right() + 40) {
            break;
        }
        painter.drawLine(x, kAxisHeight - 9, x, kAxisHeight - 5);
        const QString text = TimeText(at, step);
        painter.drawText(QRect(x - 40, 0, 80, kAxisHeight - 9), Qt::AlignHCenter | Qt::AlignBottom, text);
    }
}

void CTimelineView::PaintLane(QPainter& painter, const COverviewCell& cell, const QRect& lane,
                              const QRect& visible) const {
    const bool selected = selected_ && *selected_ == cell.cell;
    // The lane's background starts after the label column. Events wholly outside the exposed x
    // range are skipped; played ones are solid blue boxes, others dashed grey, each at least one
    // pixel wide.
    painter.fillRect(lane.adjusted(kLabelWidth, 0, 0, 0), selected ? QColor(222, 232, 246) : QColor(244, 244, 244));
    for (const ZQApp::COverviewEvent& event : cell.events) {
        const double left = XOfBlock(event.start);
        const double right = XOfBlock(double(event.End()));
        if (right < visible.left() || left > visible.right()) {
            continue;
        }
        const QRectF box(left, lane.top() + 2, std::max(right - left, 1.0), lane.height() - 4);
        painter.setPen(event.Played() ? QPen(QColor(91, 132, 184)) : QPen(QColor(160, 160, 160), 1, Qt::DashLine));
        painter.setBrush(event.Played() ? QColor(207, 224, 245) : QColor(228, 228, 228));
        painter.drawRect(box);
    }
    painter.setBrush(Qt::NoBrush);
    PaintPeaks(painter, cell, lane, visible);
    // The label stays at the view's left edge while the lanes scroll under it.
    const QRect label(visible.left(), lane.top(), kLabelWidth, lane.height());
    painter.fillRect(label, selected ? palette().highlight() : palette().window());
    painter.setPen(selected ? palette().highlightedText().color() : palette().windowText().color());
    QString text = QString::fromStdString(cell.cell.Text());
    // A cell whose computation failed gets a "!" under its label.
    if (!cell.failure.Empty()) {
        text += QStringLiteral("\n!");
    }
    painter.drawText(label, Qt::AlignCenter, text);
}

void CTimelineView::PaintPeaks(QPainter& painter, const COverviewCell& cell, const QRect& lane,
                               const QRect& visible) const {
    const int columns = static_cast<int>(cell.peaks.size());
    if (columns == 0 || overview_->spanBlocks == 0) {
        return;
    }
    const double middle = lane.center().y() + 0.5;
    // Full scale, 32768, reaches half the lane height less 4 pixels, so peaks stop 4 pixels short
    // of the lane's edges.
    const double scale = (lane.height() / 2.0 - 4) / 32768.0;
    const int plot = PlotWidth();
    const int first = std::max(visible.left(), kLabelWidth);
    const int last = std::min(visible.right(), kLabelWidth + plot - 1);
    painter.setPen(QPen(QColor(31, 78, 140), 1));
    for (int x = first; x <= last; ++x) {
        // The peak columns under this pixel.
        const int64_t from = int64_t{x - kLabelWidth} * columns / plot;
        const int64_t to = std::max(from + 1, int64_t{x - kLabelWidth + 1} * columns / plot);
        int low = 0;
        int high = 0;
        bool any = false;
        for (int64_t c = from; c < to && c < columns; ++c) {
            const CPeak peak = cell.peaks[static_cast<size_t>(c)];
            low = any ? std::min<int>(low, peak.min) : peak.min;
            high = any ? std::max<int>(high, peak.max) : peak.max;
            any = true;
        }
        // A pixel whose columns are all silent, or lie past the last column, draws nothing.
        if (!any || (low == 0 && high == 0)) {
            continue;
        }
        painter.drawLine(QPointF(x + 0.5, middle - high * scale), QPointF(x + 0.5, middle - low * scale));
    }
}

void CTimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !overview_) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    // A press on the axis sets the start block; below it, the lane and the place inside it come
    // from the 48-pixel lane pitch. Example: y = 26 + 100 gives lane 2, 4 pixels in, so lane 2 is
    // chosen; a press in a gap or below the last lane does nothing.
    if (at.y() < kAxisHeight) {
        SetStartBlock(BlockAtX(at.x()));
        Q_EMIT StartChosen(startBlock_);
        return;
    }
    const int lane = (at.y() - kAxisHeight) / (kLaneHeight + kLaneGap);
    const int inLane = (at.y() - kAxisHeight) % (kLaneHeight + kLaneGap);
    if (lane >= 0 && lane < static_cast<int>(overview_->cells.size()) && inLane < kLaneHeight) {
        const CCell cell = overview_->cells[static_cast<size_t>(lane)].cell;
        SetSelectedCell(cell);
        Q_EMIT CellClicked(cell);
    }
}

void CTimelineView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    // One notch is 120 units and asks for 1.25 times the zoom (or 1/1.25), anchored at the
    // pointer's x; SetZoom does the clamping. Without Ctrl the event is ignored and goes on to the
    // parent.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        Q_EMIT ZoomRequested(zoom_ * std::pow(1.25, steps), static_cast<int>(event->position().x()));
    }
    event->accept();
}

}  // namespace ZQWC
