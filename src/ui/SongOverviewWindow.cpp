/*
 * A top-level window that shows a song's cells as lanes in a scrollable CTimelineView, computes
 * their waveform overview on a worker thread and plays a chosen cell. ShowSong records the card
 * root and song number and calls StartJob. StartJob cancels any earlier job and gives a shared Job
 * to a QThread that fills it from the overview cache; OnJobFinished uses the result only if that
 * job is still current. Zoom goes through ZoomTo, which keeps the block under an anchor point in
 * place. Playback runs through CCellPlayback, with a 40 ms timer moving the play marker, and
 * UpdateControls sets the state of every button after each change.
 */
#include "ui/SongOverviewWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/TimelineView.h"

namespace ZQWC {

using ZQApp::CCell;
using ZQApp::CCellOrPair;

const QString CSongOverviewWindow::kTitle = QStringLiteral("Song overview");

namespace {

// Peak columns the window computes for a song: fine enough for the closest zoom, few
// enough to keep every cell's peaks small (128 KiB a cell).
constexpr int kWindowColumns = 32768;

// Gives the message alone, or the message, ": " and the detail text when there is a detail.
QString ProblemText(const ZQApp::CResult& result) {
    QString text = QString::fromStdString(result.message);
    if (!result.detail.Empty()) {
        text += QStringLiteral(": ") + QString::fromStdString(result.detail.Text());
    }
    return text;
}

}  // namespace

// One computation on the worker thread: what it was asked, and what it gave.
struct CSongOverviewWindow::Job {
    std::string root;
    uint16_t song = 0;
    int columns = 0;
    // Set from the window's thread by CancelJob while the worker's cache lookup may still be
    // reading it.
    ZQApp::CCancelFlag cancel{false};
    ZQApp::CResult result;
    // Shared and const, so the timeline can keep showing it after the Job itself is gone.
    std::shared_ptr<const ZQApp::CSongOverview> overview;
};

CSongOverviewWindow::CSongOverviewWindow(std::function<bool(int)> linkOn, CAudioOutputCheck audioOutputProblem,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window), linkOn_(std::move(linkOn)), audioProblem_(audioOutputProblem()) {
    setWindowTitle(kTitle);
    // Closing only hides the window, so ShowSong can use it again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(820, 420);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    title_ = new QLabel(this);
    bar->addWidget(title_, 1);
    busy_ = new QProgressBar(this);
    // A 0 to 0 range makes the bar a busy indicator with no percentage.
    busy_->setRange(0, 0);
    busy_->setMaximumWidth(120);
    busy_->setTextVisible(false);
    busy_->setAccessibleName(QStringLiteral("Computing waveforms"));
    bar->addWidget(busy_);
    const auto button = [&](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        bar->addWidget(b);
        return b;
    };
    zoomOut_ = button(QStringLiteral("\u2212"), QStringLiteral("Zoom out (Ctrl+wheel)"));
    zoomIn_ = button(QStringLiteral("+"), QStringLiteral("Zoom in (Ctrl+wheel)"));
    zoomFit_ = button(QStringLiteral("Fit"), QStringLiteral("Show the whole song"));
    play_ = button(QStringLiteral("Play"), QString());
    play_->setCheckable(true);
    layout->addLayout(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(false);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    timeline_ = new CTimelineView();
    scroll_->setWidget(timeline_);
    // The filter catches viewport resizes, which happen without a window resize when the
    // horizontal scroll bar appears or goes.
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_, 1);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    layout->addWidget(status_);

    // The labels stay at the view's left edge: the lanes under them are drawn again.
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, timeline_, qOverload<>(&QWidget::update));
    connect(zoomIn_, &QToolButton::clicked, this,
            [this] { ZoomTo(timeline_->Zoom() * 2, scroll_->viewport()->width() / 2); });
    connect(zoomOut_, &QToolButton::clicked, this,
            [this] { ZoomTo(timeline_->Zoom() / 2, scroll_->viewport()->width() / 2); });
    connect(zoomFit_, &QToolButton::clicked, this, [this] { ZoomTo(1, 0); });
    connect(timeline_, &CTimelineView::ZoomRequested, this,
            [this](double zoom, int anchor) { ZoomTo(zoom, anchor - scroll_->horizontalScrollBar()->value()); });
    connect(timeline_, &CTimelineView::CellClicked, this, [this](CCell cell) {
        if (playback_.IsPlaying()) {
            playback_.Stop();
        }
        UpdateControls();
        Q_EMIT CellChosen(cell.Index());
    });
    connect(timeline_, &CTimelineView::StartChosen, this, [this](uint32_t) {
        if (playback_.IsPlaying()) {
            playback_.Stop();
            // Playing from the old point stopped; starting again uses the new start block.
            OnPlay();  // again, from the new point
        }
    });
    connect(play_, &QToolButton::clicked, this, &CSongOverviewWindow::OnPlay);
    connect(&playback_, &CCellPlayback::Finished, this, &CSongOverviewWindow::OnPlaybackFinished);
    playTimer_ = new QTimer(this);
    playTimer_->setInterval(40);
    connect(playTimer_, &QTimer::timeout, this, [this] { timeline_->SetPlayingBlock(playback_.PlayingBlock()); });
    UpdateControls();
}

CSongOverviewWindow::~CSongOverviewWindow() {
    playback_.Stop();
    CancelJob();
}

void CSongOverviewWindow::ShowSong(const QString& root, std::optional<uint16_t> number, const QString& songTitle) {
    // The same song keeps its overview and start block, but a new job still runs.
    const bool same = root == root_ && number == song_;
    if (!same && playback_.IsPlaying()) {
        playback_.Stop();
    }
    root_ = root;
    song_ = number;
    title_->setText(songTitle);
    setWindowTitle(songTitle.isEmpty() ? kTitle : kTitle + QStringLiteral(" \u2014 ") + songTitle);
    if (!same) {
        timeline_->SetOverview(nullptr);
        timeline_->SetStartBlock(0);
    }
    StartJob();
}

int CSongOverviewWindow::ColumnsFor(uint32_t) const { return kWindowColumns; }

void CSongOverviewWindow::StartJob() {
    // One worker at a time: the earlier one is cancelled and waited for before a new one starts.
    CancelJob();
    problem_.clear();
    if (!song_) {
        timeline_->SetOverview(nullptr);
        status_->setText(QStringLiteral("No song is loaded."));
        UpdateControls();
        return;
    }
    auto job = std::make_shared<Job>();
    job->root = root_.toStdString();
    job->song = *song_;
    job->columns = ColumnsFor(0);
    job_ = job;
    // The lambda holds its own copy of the cache pointer, keeping the cache alive while the thread
    // runs.
    std::shared_ptr<ZQApp::COverviewCache> cache = cache_;
    worker_ = QThread::create(
        [job, cache] { job->result = cache->Get(job->root, job->song, job->columns, &job->cancel, job->overview); });
    connect(worker_, &QThread::finished, this, [this, job] { OnJobFinished(job); });
    status_->setText(QStringLiteral("Computing the waveforms\u2026"));
    worker_->start(QThread::LowPriority);
    UpdateControls();
}

void CSongOverviewWindow::CancelJob() {
    if (worker_ == nullptr) {
        return;
    }
    job_->cancel = true;
    // Disconnecting before the wait keeps a cancelled job out of OnJobFinished; the worker can be
    // deleted at once, since wait has returned.
    worker_->disconnect(this);
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    job_.reset();
}

void CSongOverviewWindow::OnJobFinished(const std::shared_ptr<Job>& job) {
    // A result from a job that was replaced is ignored.
    if (job != job_) {
        return;
    }
    // finished is emitted while the thread is still ending, so wait makes sure it has stopped
    // before deleteLater.
    worker_->wait();
    worker_->deleteLater();
    worker_ = nullptr;
    job_.reset();
    // An overview that came back is shown even when the result reports a problem.
    if (job->overview) {
        timeline_->SetOverview(job->overview);
    }
    if (!job->result.Succeeded()) {
        problem_ = ProblemText(job->result);
        status_->setText(problem_);
    } else if (job->overview && job->overview->cells.empty()) {
        status_->setText(QStringLiteral("No cell of this song is recorded."));
    } else {
        status_->setText(
            QStringLiteral("Click a lane to choose its cell, the time axis to choose where to play from."));
    }
    UpdateControls();
    // Emitted for every current job, whether it succeeded or not.
    Q_EMIT OverviewReady();
}

void CSongOverviewWindow::ZoomTo(double zoom, int anchorInView) {
    QScrollBar* bar = scroll_->horizontalScrollBar();
    // The block under the anchor is found before the zoom changes, and the bar is then set so that
    // block stays at the same viewport x. With the bar at 1000 and the anchor at 400, the block at
    // 1400 that lands at 2800 after doubling gives a bar value of 2400.
    const int anchorX = bar->value() + anchorInView;
    // Without an overview there is no block to hold, so block 0 is used.
    const double block = timeline_->Overview() ? double(timeline_->BlockAtX(anchorX)) : 0.0;
    timeline_->SetZoom(zoom);
    const int x = static_cast<int>(timeline_->XOfBlock(block));
    bar->setValue(x - anchorInView);
    UpdateControls();
}

void CSongOverviewWindow::SelectCell(CCell cell) {
    timeline_->SetSelectedCell(cell);
    UpdateControls();
}

std::optional<CCellOrPair> CSongOverviewWindow::PlayTarget() const {
    const std::optional<CCell> cell = timeline_->SelectedCell();
    if (!cell) {
        return std::nullopt;
    }
    // linkOn_ decides, per pair number, whether the cell plays together with its pair.
    if (linkOn_ && linkOn_(cell->Pair())) {
        return CCellOrPair::PairOf(*cell);
    }
    return CCellOrPair::Single(*cell);
}

void CSongOverviewWindow::OnPlay() {
    if (playback_.IsPlaying()) {
        playback_.Stop();
        return;
    }
    const std::optional<CCellOrPair> target = PlayTarget();
    // With no cell, no song or an audio problem nothing plays; only the controls are updated.
    if (!target || !song_ || !audioProblem_.empty()) {
        UpdateControls();
        return;
    }
    // Playback starts from the timeline's start block, the point chosen on the time axis.
    const ZQApp::CResult started = playback_.Start(root_.toStdString(), *song_, *target, timeline_->StartBlock());
    if (!started.Succeeded()) {
        status_->setText(ProblemText(started));
    } else {
        status_->setText(QStringLiteral("Playing %1").arg(QString::fromStdString(target->Text())));
        playTimer_->start();
    }
    UpdateControls();
}

void CSongOverviewWindow::OnPlaybackFinished(const ZQApp::CResult& failure) {
    // The marker is cleared on any end; only a failure changes the status line.
    playTimer_->stop();
    timeline_->SetPlayingBlock(std::nullopt);
    if (!failure.Succeeded()) {
        status_->setText(ProblemText(failure));
    }
    UpdateControls();
}

void CSongOverviewWindow::UpdateControls() {
    const bool busy = IsBusy();
    busy_->setVisible(busy);
    const bool shown = timeline_->Overview() != nullptr && !timeline_->Overview()->cells.empty();
    // Zoom in stops at the view's maximum; zoom out and Fit work only above zoom 1.
    zoomIn_->setEnabled(shown && timeline_->Zoom() < timeline_->MaxZoom());
    zoomOut_->setEnabled(shown && timeline_->Zoom() > 1);
    zoomFit_->setEnabled(shown && timeline_->Zoom() > 1);
    const bool playing = playback_.IsPlaying();
    play_->setText(playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
    play_->setChecked(playing);
    // An audio problem disables Play in every state and puts the problem in its tool tip; the
    // return skips the target checks below.
    if (!audioProblem_.empty()) {
        play_->setEnabled(false);
        play_->setToolTip(QString::fromStdString(audioProblem_));
        return;
    }
    const std::optional<CCellOrPair> target = PlayTarget();
    // While playing, the button stays enabled so it can always stop.
    play_->setEnabled(playing || (target.has_value() && shown));
    play_->setToolTip(playing  ? QStringLiteral("Stop playing")
                      : target ? QStringLiteral("Play %1 from the red line").arg(QString::fromStdString(target->Text()))
                               : QStringLiteral("Click a lane to choose the cell to play"));
}

void CSongOverviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The timeline is told the visible width on each window resize.
    timeline_->SetViewWidth(scroll_->viewport()->width());
}

bool CSongOverviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        timeline_->SetViewWidth(scroll_->viewport()->width());
        UpdateControls();
    }
    return QWidget::eventFilter(watched, event);
}

void CSongOverviewWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the window, so playback is stopped here.
    playback_.Stop();
    QWidget::closeEvent(event);
}

}  // namespace ZQWC
