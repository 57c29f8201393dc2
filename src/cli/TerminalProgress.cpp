/*
 * Draws one conversion's progress as a bar on stderr and checks for an interrupt at every position
 * update. SetRange resets the range, start time and shown percentage, so each range is timed and
 * drawn afresh. SetPosition calls Draw only when the whole percentage changes, and Finish draws
 * 100% unless the run was cancelled or the range is empty. drawn_ records whether any bar was
 * written, so EndLine adds a newline only after one.
 */
#include "cli/TerminalProgress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/Interrupt.h"

namespace ZQCard {

namespace {

constexpr int kBarWidth = 30;
// Each block counts as 16 frames of audio when blocks done are turned into seconds for the speed.
constexpr uint32_t kFramesPerBlock = 16;

}  // namespace

CTerminalProgress::CTerminalProgress(uint32_t sampleRate, bool visible)
    : sampleRate_(sampleRate), visible_(visible), start_(std::chrono::steady_clock::now()) {}

bool CTerminalProgress::StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void CTerminalProgress::SetRange(const ZQLib::ZQ::CBlockRange& range) {
    range_ = range;
    lastPosition_ = range.first;
    shownPercent_ = -1;
    start_ = std::chrono::steady_clock::now();
}

bool CTerminalProgress::SetPosition(uint32_t position) {
    // The interrupt is checked whether or not the bar is visible; false tells the caller to stop,
    // and cancelled_ keeps that for WasCancelled and Finish.
    if (InterruptRequested()) {
        cancelled_ = true;
        return false;
    }
    lastPosition_ = position;
    if (visible_) {
        const uint32_t done = position - range_.first;
        // The divisor is at least 1 for an empty range, and the 64-bit product cannot overflow,
        // e.g. 50 of 200 blocks gives 25.
        const int percent = static_cast<int>(uint64_t{done} * 100 / std::max<uint32_t>(range_.Length(), 1));
        if (percent != shownPercent_) {
            Draw(done, percent);
        }
    }
    return true;
}

void CTerminalProgress::SetTitle(const std::string& text) { title_ = text; }

void CTerminalProgress::Finish() {
    if (!visible_) {
        return;
    }
    // A cancelled or empty run keeps its last drawn state instead of jumping to 100%.
    if (!cancelled_ && range_.Length() > 0) {
        Draw(range_.Length(), 100);
    }
    EndLine();
}

void CTerminalProgress::EndLine() {
    if (visible_ && drawn_) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

void CTerminalProgress::Draw(uint32_t done, int percent) {
    shownPercent_ = percent;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // E.g. 3000 blocks at 48000 Hz give 3000 * 16 / 48000 = 1 second of audio.
    const double audioSeconds = sampleRate_ != 0 ? double(done) * kFramesPerBlock / sampleRate_ : 0.0;
    const int filled = percent * kBarWidth / 100;
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i) {
        bar[i] = i < filled ? '#' : '-';
    }
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r%s [%s] %3d%%", title_.c_str(), bar, percent);
    // The speed is left out for the first 0.05 s of elapsed time, and when no audio time can be
    // derived.
    if (seconds > 0.05 && audioSeconds > 0) {
        std::fprintf(stderr, "  %.1fx real time", audioSeconds / seconds);
    }
    std::fputs("\033[K", stderr);  // clears what a longer earlier line left
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace ZQCard
