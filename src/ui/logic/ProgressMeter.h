#pragma once

#include <cstdint>

namespace ZQWC {

// The arithmetic of the progress dialog: a position within a range, shown as a whole
// percentage, and the counter that paces StepIt. The dialog touches its window only
// when the percentage it shows changes, so a report that keeps the percentage costs
// two divisions and nothing else.
//
// Positions are block numbers of a conversion (unsigned 32-bit) or plain integers; they
// are kept in 64 bits so that no difference of two of them overflows.
class CProgressMeter {
public:
    // The percentage shown for `position` in [lower, upper): 100 for an empty range;
    // otherwise (position - lower + 1) / d with d = (upper - lower) / 100, at least 1,
    // clamped to 0 ... 100. Range 0-1000 shows 0 at position 0 and 100 at position 999.
    static int Percentage(int64_t lower, int64_t upper, int64_t position);

    // Starts over: the position at the lower end, a step of 1, one refresh per
    // hundredth of the range, the step counter cleared.
    void SetRange(int64_t lower, int64_t upper);
    // Moves to `position`; true when the shown percentage changes with it.
    bool MoveTo(int64_t position);
    // Advances by one step; true when the display is due for a refresh: after
    // `interval` steps, or at the end of the range.
    bool Step();
    // After a refresh by Step.
    void ClearCounter() { counter_ = 0; }

    int Percentage() const { return Percentage(lower_, upper_, position_); }
    int64_t Lower() const { return lower_; }
    int64_t Upper() const { return upper_; }
    int64_t Position() const { return position_; }
    int64_t Interval() const { return interval_; }

private:
    int64_t lower_ = 0;
    int64_t upper_ = 100;
    int64_t position_ = 0;
    int64_t step_ = 1;
    int64_t interval_ = 1;
    int64_t counter_ = 0;
};

}  // namespace ZQWC
