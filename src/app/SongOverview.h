#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "app/Cell.h"
#include "app/Result.h"
#include "base/BlockRange.h"
#include "base/ResultDetail.h"

namespace ZQLib::ZQ {
class CSong;
}

namespace ZQApp {

class CCardSession;

// A song laid out along its time, for a program to draw: each recorded cell with its
// take events and, once computed, its peaks.

// Set from another thread to stop a computation; it then returns at its next check.
using CCancelFlag = std::atomic<bool>;

// The most peak columns one computation makes.
inline constexpr int kMaxPeakColumns = 1 << 20;

// One take event of a cell, in blocks of 16 frames on the song's time.
struct COverviewEvent {
    uint32_t start = 0;
    uint32_t length = 0;
    uint16_t take = 0;
    uint8_t flags = 0;

    uint64_t End() const { return uint64_t{start} + length; }
    // An event flagged as holding no audio plays silence.
    bool Played() const;
};

// The smallest and largest sample of one column.
struct CPeak {
    int16_t min = 0;
    int16_t max = 0;
    bool operator==(const CPeak&) const = default;
};

struct COverviewCell {
    CCell cell;
    std::vector<COverviewEvent> events;  // in the cell's own order, by start
    // Smallest start and largest end of the played events: an export of the cell runs
    // from block 0 to extent.last.
    ZQLib::ZQ::CBlockRange extent;
    uint16_t takeCount = 0;        // different take numbers among the events
    std::vector<CPeak> peaks;      // one per column once computed
    ZQLib::CResultDetail failure;  // why the peaks could not be computed; empty when they were
};

struct CSongOverview {
    uint16_t song = 0;
    uint32_t sampleRate = 0;  // 0: not known
    // Block 0 to the largest extent end of any recorded cell.
    uint32_t spanBlocks = 0;
    int columns = 0;                   // peak columns of every cell; 0 before they are computed
    std::vector<COverviewCell> cells;  // the recorded cells, track by track

    uint64_t Frames() const { return uint64_t{spanBlocks} * 16; }
    const COverviewCell* Find(CCell cell) const;
};

// The events, extent and takes of one cell of a loaded song, without peaks.
COverviewCell DescribeCell(const ZQLib::ZQ::CSong& song, CCell cell);
// The events of every recorded cell of a loaded song, without peaks.
CSongOverview DescribeSong(const ZQLib::ZQ::CSong& song);

// The frames [first, last) of column `column` of `columns` over `frames` frames: column
// i covers [i * frames / columns, (i + 1) * frames / columns), in integer division.
// With more columns than frames some columns cover nothing.
uint64_t ColumnStart(uint64_t frames, int columns, int column);

// Folds a run of samples, in order, into peak columns over a span of `frames` frames.
// A column that covers no frame holds [0, 0].
class CPeakColumns {
public:
    CPeakColumns(uint64_t frames, std::span<CPeak> out);

    // The next `count` samples of the span.
    void Add(const int16_t* samples, uint32_t count) {
        while (count > 0) {
            while (frame_ >= columnEnd_) {
                NextColumn();
            }
            const uint64_t room = columnEnd_ - frame_;
            const uint32_t n = room < count ? static_cast<uint32_t>(room) : count;
            int32_t low = low_;
            int32_t high = high_;
            for (uint32_t i = 0; i < n; ++i) {
                low = samples[i] < low ? samples[i] : low;
                high = samples[i] > high ? samples[i] : high;
            }
            low_ = low;
            high_ = high;
            frame_ += n;
            samples += n;
            count -= n;
        }
    }
    // The rest of the span is silence. Ends the span.
    void FinishWithSilence();

private:
    void NextColumn();
    void Store();

    uint64_t frames_;
    std::span<CPeak> out_;
    int column_ = 0;
    uint64_t frame_ = 0;
    uint64_t columnEnd_;
    int32_t low_;
    int32_t high_;
};

// Computes `columns` peak columns (1 to kMaxPeakColumns) for every cell of `overview`,
// which describes the song loaded in `session`, by decoding each cell as an export of it
// does. A cell whose take data cannot be read keeps its failure and silent peaks; the
// others are computed all the same, `overview.columns` is set, and the result is the
// first failure. When the song cannot be locked or its take data file opened, no cell is
// computed: the result says why and `overview.columns` stays 0. A set `cancel` stops it:
// the result is then a success, `overview.columns` stays 0 and the peaks are incomplete.
//
// The take data is read under the song's shared lock, which is given up for a moment
// after each second of reading and taken again, so that an import into the song need
// not wait for the end. The takes read meanwhile stay those of the loaded song (an
// import only adds take data); a song that an import keeps for longer than a reader
// waits fails as busy, and the overview is then not set either.
CResult ComputePeaks(CCardSession& session, CSongOverview& overview, int columns, const CCancelFlag* cancel = nullptr);

// The step between two labelled ticks of a song's time axis, in seconds: the first of 1,
// 2 or 5 times a power of ten that is at least `minSeconds` (1 when that is not above 0).
double TimeTickStep(double minSeconds);

}  // namespace ZQApp
