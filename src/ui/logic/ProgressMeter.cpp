#include "ui/logic/ProgressMeter.h"

#include <algorithm>

namespace ZQWC {

namespace {

constexpr int64_t kFull = 100;

// A hundredth of the range in whole positions, at least one.
int64_t Hundredth(int64_t lower, int64_t upper) { return std::max<int64_t>((upper - lower) / kFull, 1); }

}  // namespace

int CProgressMeter::Percentage(int64_t lower, int64_t upper, int64_t position) {
    if (upper == lower) {
        return static_cast<int>(kFull);
    }
    const int64_t percentage = (position - lower + 1) / Hundredth(lower, upper);
    return static_cast<int>(std::clamp<int64_t>(percentage, 0, kFull));
}

void CProgressMeter::SetRange(int64_t lower, int64_t upper) {
    lower_ = lower;
    upper_ = upper;
    position_ = lower;
    step_ = 1;
    interval_ = Hundredth(lower, upper);
    counter_ = 0;
}

bool CProgressMeter::MoveTo(int64_t position) {
    const int before = Percentage();
    position_ = position;
    // The remainder of a position before the lower end is negative: no step is due then.
    counter_ = std::max<int64_t>(position % interval_, 0);
    return Percentage() != before;
}

bool CProgressMeter::Step() {
    position_ += step_;
    ++counter_;
    return counter_ >= interval_ || position_ + 1 >= upper_;
}

}  // namespace ZQWC
