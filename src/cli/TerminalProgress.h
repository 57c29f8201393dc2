#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "convert/ProgressUI.h"

namespace ZQCard {

// The progress of one conversion as a bar on stderr, with the percentage done and the
// speed as a multiple of real time, redrawn only when the percentage changes. When
// hidden it only watches for an interrupt (Ctrl-C), which cancels the conversion
// before its next block.
class CTerminalProgress : public ZQLib::ZQ::IProgressUI {
public:
    // `sampleRate` converts blocks into seconds of audio for the speed.
    CTerminalProgress(uint32_t sampleRate, bool visible);

    // Whether a bar belongs on stderr: only when it is a terminal.
    static bool StderrIsTerminal();

    void SetRange(const ZQLib::ZQ::CBlockRange& range) override;
    bool SetPosition(uint32_t position) override;
    void SetTitle(const std::string& text) override;

    // Draws the final state and ends the bar's line; call once the conversion returned.
    void Finish();
    // Ends the bar's line as it stands.
    void EndLine();

    // Whether SetPosition stopped the conversion.
    bool WasCancelled() const { return cancelled_; }
    // Whether a bar has been drawn.
    bool Drawn() const { return drawn_; }

private:
    void Draw(uint32_t done, int percent);

    uint32_t sampleRate_;
    bool visible_;
    bool drawn_ = false;
    bool cancelled_ = false;
    std::string title_;
    ZQLib::ZQ::CBlockRange range_;
    uint32_t lastPosition_ = 0;
    int shownPercent_ = -1;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace ZQCard
