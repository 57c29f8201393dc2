/*
 * Plays a cell or pair through Qt's default audio output. CPlayerDevice turns a ZQApp::CCellPlayer
 * into a read-only QIODevice from which a QAudioSink pulls 16-bit frames; CCellPlayback owns the
 * device and the sink, derives the playing block from the sink's processed time and emits Finished
 * from Stop. Start stops any earlier playback first, and the end is found in OnStateChanged
 * through PlaybackOver. Blocks and frames are converted at 16 frames to a block.
 */
#include "ui/CellPlayback.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>

namespace ZQWC {

namespace {

constexpr uint64_t kFramesPerBlock = 16;

}  // namespace

std::string SystemAudioOutputProblem() {
    if (QMediaDevices::audioOutputs().isEmpty()) {
        return "No audio output is available on this computer.";
    }
    return {};
}

bool PlaybackOver(QAudio::State state, const ZQApp::CCellPlayer& player) {
    switch (state) {
    case QAudio::StoppedState:
        return true;
    case QAudio::IdleState:
        // Idle means the sink ran dry: it counts as the end only when the player failed or reached
        // its end frame; otherwise it is treated as a gap in supply and playback goes on.
        return player.Failed() || player.Frame() >= player.EndBlock() * kFramesPerBlock;
    case QAudio::ActiveState:
    case QAudio::SuspendedState:
        break;
    }
    return false;
}

CPlayerDevice::CPlayerDevice(QObject* parent) : QIODevice(parent) {}

qint64 CPlayerDevice::bytesAvailable() const {
    // The min clamps the frame to the end, so a player past its end gives 0 instead of wrapping
    // around.
    const uint64_t left =
        player_.EndBlock() * kFramesPerBlock - std::min(player_.Frame(), player_.EndBlock() * kFramesPerBlock);
    return static_cast<qint64>(left * 2 * static_cast<uint64_t>(player_.ChannelCount())) + QIODevice::bytesAvailable();
}

qint64 CPlayerDevice::readData(char* data, qint64 maxSize) {
    const qint64 frameBytes = 2 * player_.ChannelCount();
    // Only whole frames are read. For a stereo song, 4 bytes a frame, a maxSize of 4099 reads 1024
    // frames and returns 4096 bytes.
    const size_t frames = static_cast<size_t>(maxSize / frameBytes);
    if (frames == 0) {
        return 0;
    }
    const size_t given = player_.Read(reinterpret_cast<int16_t*>(data), frames);
    return static_cast<qint64>(given) * frameBytes;
}

CCellPlayback::CCellPlayback(QObject* parent) : QObject(parent) {}

CCellPlayback::~CCellPlayback() {
    if (sink_ != nullptr) {
        // Disconnecting before stop keeps the stop's state change from reaching OnStateChanged
        // while this object is being destroyed; no Finished is emitted here.
        sink_->disconnect(this);
        sink_->stop();
    }
}

ZQApp::CResult CCellPlayback::Start(const std::string& root, uint16_t song, const ZQApp::CCellOrPair& cells,
                                    uint32_t startBlock) {
    // If a playback was running, its Finished is emitted before the new one opens.
    Stop();
    device_ = std::make_unique<CPlayerDevice>();
    const ZQApp::CResult opened = device_->Player().Open(root, song, cells, startBlock);
    if (!opened.Succeeded()) {
        device_.reset();
        return opened;
    }
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(device_->Player().SampleRate()));
    format.setChannelCount(device_->Player().ChannelCount());
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull() || !output.isFormatSupported(format)) {
        device_.reset();
        ZQApp::CResult failure;
        failure.code = ZQLib::ZQ::TrackReadError;
        failure.message = output.isNull() ? "No audio output is available on this computer."
                                          : "The audio output cannot play this song's sampling frequency.";
        return failure;
    }
    device_->open(QIODevice::ReadOnly);
    // A start past the end is clamped to EndBlock, so PlayingBlock never starts beyond it.
    startBlock_ = std::min(startBlock, device_->Player().EndBlock());
    sampleRate_ = device_->Player().SampleRate();
    // The sink is a child of this object and reads straight from the device the unique_ptr owns.
    sink_ = new QAudioSink(output, format, this);
    connect(sink_, &QAudioSink::stateChanged, this, &CCellPlayback::OnStateChanged);
    sink_->start(device_.get());
    return ZQApp::CResult::Success();
}

void CCellPlayback::Stop() {
    if (sink_ == nullptr) {
        return;
    }
    QAudioSink* sink = sink_;
    // sink_ is cleared first, so a second Stop returns at once.
    sink_ = nullptr;
    sink->disconnect(this);
    sink->stop();
    // deleteLater, because Stop can run inside the sink's own stateChanged signal through
    // OnStateChanged.
    sink->deleteLater();
    // The player's result is taken before the device is destroyed; with no device it is a success.
    ZQApp::CResult result = device_ ? device_->Player().LastResult() : ZQApp::CResult::Success();
    device_.reset();
    Q_EMIT Finished(result);
}

uint32_t CCellPlayback::PlayingBlock() const {
    if (sink_ == nullptr || sampleRate_ == 0) {
        return startBlock_;
    }
    // processedUSecs is microseconds played. At 44100 Hz, 500000 µs give 22050 frames, so 1378
    // blocks past the start block.
    const uint64_t frames = static_cast<uint64_t>(sink_->processedUSecs()) * sampleRate_ / 1000000;
    return startBlock_ + static_cast<uint32_t>(frames / kFramesPerBlock);
}

void CCellPlayback::OnStateChanged() {
    // Both pointers are checked because Stop may already have cleared them.
    if (sink_ != nullptr && device_ && PlaybackOver(sink_->state(), device_->Player())) {
        Stop();
    }
}

}  // namespace ZQWC
