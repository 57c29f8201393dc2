#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/OverviewCache.h"
#include "app/SongOverview.h"
#include "ui/CellPlayback.h"

class QLabel;
class QProgressBar;
class QScrollArea;
class QThread;
class QToolButton;

namespace ZQWC {

class CTimelineView;

// The "Song overview" window: the current song's timeline with every recorded cell's
// events and waveform, zoom and scrolling, and listening to a cell (or its linked pair)
// from a chosen point. The peaks are computed on a worker thread, in a card session of
// its own; meanwhile the window says it is busy, and the rest of the program goes on.
class CSongOverviewWindow : public QWidget {
    Q_OBJECT
public:
    static const QString kTitle;

    // `linkOn` answers whether a stereo pair (0 for tracks 1-2 ...) is linked, which
    // makes playing a cell of it play the pair; `audioOutputProblem` says why nothing
    // can be played, or nothing when an output exists.
    CSongOverviewWindow(std::function<bool(int pair)> linkOn, CAudioOutputCheck audioOutputProblem,
                        QWidget* parent = nullptr);
    ~CSongOverviewWindow() override;

    // Shows song `number` of the card at `root` ("Song 0001: NAME" in `songTitle`), or no
    // song; computes its peaks unless they are kept from before and the song is as it was.
    void ShowSong(const QString& root, std::optional<uint16_t> number, const QString& songTitle);

    bool IsBusy() const { return worker_ != nullptr; }
    // The failure of the last computation; empty after a success.
    QString LastProblem() const { return problem_; }
    CTimelineView* Timeline() const { return timeline_; }
    QScrollArea* ScrollArea() const { return scroll_; }
    QToolButton* PlayButton() const { return play_; }
    QToolButton* ZoomInButton() const { return zoomIn_; }
    QToolButton* ZoomOutButton() const { return zoomOut_; }
    QLabel* StatusLabel() const { return status_; }
    // What the play button would play now: the chosen cell, or its pair when linked.
    std::optional<ZQApp::CCellOrPair> PlayTarget() const;
    // The stereo links changed: what playing a cell plays.
    void LinksChanged() { UpdateControls(); }
    // Selects the cell's lane, as a click on it does.
    void SelectCell(ZQApp::CCell cell);

Q_SIGNALS:
    // A lane was clicked: the window program selects that cell in its matrix.
    void CellChosen(int cellIndex);
    // A computation ended (or was found kept).
    void OverviewReady();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Job;

    void StartJob();
    void CancelJob();
    void OnJobFinished(const std::shared_ptr<Job>& job);
    void ZoomTo(double zoom, int anchorInView);
    void OnPlay();
    void OnPlaybackFinished(const ZQApp::CResult& failure);
    void UpdateControls();
    int ColumnsFor(uint32_t spanBlocks) const;

    std::function<bool(int)> linkOn_;
    std::string audioProblem_;
    std::shared_ptr<ZQApp::COverviewCache> cache_ = std::make_shared<ZQApp::COverviewCache>();
    QString root_;
    std::optional<uint16_t> song_;
    QString problem_;
    std::shared_ptr<Job> job_;
    QThread* worker_ = nullptr;

    CTimelineView* timeline_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QToolButton* zoomFit_ = nullptr;
    QToolButton* play_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* busy_ = nullptr;
    CCellPlayback playback_;
    class QTimer* playTimer_ = nullptr;
};

}  // namespace ZQWC
