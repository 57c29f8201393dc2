#pragma once

#include <QAudio>
#include <QIODevice>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "app/CellPlayer.h"

class QAudioSink;

namespace ZQWC {

// Why no sound can be played here ("No audio output is available."), or an empty text
// when an audio output exists. The program asks the system; tests put their own answer.
using CAudioOutputCheck = std::function<std::string()>;
std::string SystemAudioOutputProblem();

// Whether playing is over once the audio output is in `state`: stopped, or idle with the
// player at the end of its cells or failed. Idle with more to play is an underrun (the
// output ran dry for a moment, as a busy machine makes it): it resumes when fed again.
bool PlaybackOver(QAudio::State state, const ZQApp::CCellPlayer& player);

// The samples of a cell player as a device the audio output pulls from: decoded as they
// are asked for, 16-bit, native byte order.
class CPlayerDevice : public QIODevice {
    Q_OBJECT
public:
    explicit CPlayerDevice(QObject* parent = nullptr);
    ZQApp::CCellPlayer& Player() { return player_; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    ZQApp::CCellPlayer player_;
};

// Plays a cell or a stereo pair through the system's default audio output.
class CCellPlayback : public QObject {
    Q_OBJECT
public:
    explicit CCellPlayback(QObject* parent = nullptr);
    ~CCellPlayback() override;

    // Starts playing; a failure to open the song or the output is returned.
    ZQApp::CResult Start(const std::string& root, uint16_t song, const ZQApp::CCellOrPair& cells, uint32_t startBlock);
    void Stop();
    bool IsPlaying() const { return sink_ != nullptr; }
    // The block being heard.
    uint32_t PlayingBlock() const;

Q_SIGNALS:
    // Playing ended: at the end of the cells, by Stop, or on a failure to read (`failure`
    // then says why).
    void Finished(const ZQApp::CResult& failure);

private:
    void OnStateChanged();

    std::unique_ptr<CPlayerDevice> device_;
    QAudioSink* sink_ = nullptr;
    uint32_t startBlock_ = 0;
    uint32_t sampleRate_ = 0;
};

}  // namespace ZQWC
