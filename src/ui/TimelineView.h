#pragma once

#include <QWidget>

#include <memory>
#include <optional>

#include "app/SongOverview.h"

namespace ZQWC {

// The song's time drawn left to right: a time axis in seconds on top, then one lane per
// recorded cell with its label, its events as boxes and its waveform (the peaks) inside
// them. It is as wide as its scroll area's view times the zoom. A click on a lane chooses
// that cell, a click on the axis the point to play from; Ctrl and the wheel zoom.
class CTimelineView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 44;
    static constexpr int kAxisHeight = 26;
    static constexpr int kLaneHeight = 44;
    static constexpr int kLaneGap = 4;
    static constexpr double kMaxZoom = 256;

    explicit CTimelineView(QWidget* parent = nullptr);

    // The song to draw; its peaks may come later (SetOverview again).
    void SetOverview(std::shared_ptr<const ZQApp::CSongOverview> overview);
    const ZQApp::CSongOverview* Overview() const { return overview_.get(); }

    // The width of the view the timeline is seen through: the width at zoom 1.
    void SetViewWidth(int width);
    double Zoom() const { return zoom_; }
    // Sets the zoom: from 1 (the whole song in the view) to the most the peaks resolve.
    void SetZoom(double zoom);
    double MaxZoom() const;

    std::optional<ZQApp::CCell> SelectedCell() const { return selected_; }
    void SetSelectedCell(std::optional<ZQApp::CCell> cell);
    // Where playing starts, in blocks.
    uint32_t StartBlock() const { return startBlock_; }
    void SetStartBlock(uint32_t block);
    // The block being heard, or none when nothing plays.
    void SetPlayingBlock(std::optional<uint32_t> block);

    // The lane of the cell, in this widget's coordinates; empty when it has none.
    QRect LaneRect(ZQApp::CCell cell) const;
    // The x coordinate of a block, and the block at an x coordinate.
    double XOfBlock(double block) const;
    uint32_t BlockAtX(int x) const;

Q_SIGNALS:
    void CellClicked(ZQApp::CCell cell);
    void StartChosen(uint32_t block);
    // Ctrl and the wheel asked for another zoom around `anchor` (an x of this widget).
    void ZoomRequested(double zoom, int anchor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateSize();
    int PlotWidth() const;
    void PaintAxis(QPainter& painter, const QRect& visible) const;
    void PaintLane(QPainter& painter, const ZQApp::COverviewCell& cell, const QRect& lane, const QRect& visible) const;
    void PaintPeaks(QPainter& painter, const ZQApp::COverviewCell& cell, const QRect& lane, const QRect& visible) const;

    std::shared_ptr<const ZQApp::CSongOverview> overview_;
    int viewWidth_ = 600;
    double zoom_ = 1;
    std::optional<ZQApp::CCell> selected_;
    uint32_t startBlock_ = 0;
    std::optional<uint32_t> playingBlock_;
};

}  // namespace ZQWC
