#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ZQLib::ZQ {

// The random numbers of a conversion's dither: xorshift64*, a few instructions a number,
// the same sequence for the same seed (a conversion gives the same samples every time).
class CDitherNoise {
public:
    explicit CDitherNoise(uint64_t seed) : state_(Scramble(seed)) {}

    // A value of triangular distribution in (-1, 1), in 16-bit steps: the difference of
    // two independent values uniform in [0, 1).
    float Tpdf() {
        const uint64_t bits = Next();
        const auto first = static_cast<int64_t>(bits >> 32);
        const auto second = static_cast<int64_t>(bits & 0xFFFFFFFFu);
        return static_cast<float>(first - second) * 0x1p-32f;
    }

    // 0 or 1, each half of the time.
    int Bit() { return static_cast<int>(Next() >> 63); }

private:
    // Any seed, 0 included, becomes a state the generator can run from (never 0).
    static uint64_t Scramble(uint64_t seed) {
        uint64_t z = seed + 0x9E3779B97F4A7C15u;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        z ^= z >> 31;
        return z != 0 ? z : 0x9E3779B97F4A7C15u;
    }

    uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Du;
    }

    uint64_t state_;
};

// Rounds a sample with full scale at ±1 to 16 bits after adding `dither` (in 16-bit
// steps), saturating at the 16-bit limits: never wrapping. The sample is counted in
// `clipped` when the signal itself goes beyond full scale and does not fit: above +1,
// or below -1 by half a step or more. A sample at full scale, +1 itself (the top value
// of a 24-bit or float file normalised to 0 dBFS), becomes the top 16-bit value, less
// than a step away, like any rounding: counting it would report clipping in every
// normalised file. The dither alone pushing a sample over the range is saturated without
// counting. A NaN becomes 0.
inline int16_t QuantiseTo16(float sample, float dither, uint64_t& clipped) {
    const float scaled = sample * 32768.0f;
    if (scaled >= 32767.5f) {
        clipped += scaled > 32768.0f ? 1 : 0;
        return 32767;
    }
    if (scaled < -32768.5f) {
        ++clipped;
        return -32768;
    }
    if (std::isnan(scaled)) {
        return 0;
    }
    const float dithered = std::clamp(scaled + dither, -32768.0f, 32767.0f);
    // Rounding half up: truncation of the positive value shifted by 32768.5.
    return static_cast<int16_t>(static_cast<int32_t>(dithered + 32768.5f) - 32768);
}

}  // namespace ZQLib::ZQ
