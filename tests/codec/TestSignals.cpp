/*
 * Builds int16 test streams of blocks * 16 samples each: tonal music under note envelopes, pink
 * and uniform noise, and square, ramp, sine, burst and spike shapes. It also measures
 * signal-to-noise ratio. Randomness comes from a std::mt19937 seeded by the caller. Floating-point
 * generators pass through toSample, which rounds and clips. The integer generators clamp, or stay
 * in range through their arguments.
 */
#include "TestSignals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <random>

namespace ZQLib::ZQ::CodecTesting {

namespace {

constexpr size_t kBlockSamples = 16;

// lround rounds halves away from zero, and its long result is clamped against long bounds so clamp
// sees a single type. For example, 40000.4 becomes 32767.
int16_t toSample(double value) { return static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L)); }

}  // namespace

std::vector<int16_t> musicLikeSignal(size_t blocks, uint32_t seed) {
    constexpr double kRate = 48000.0;
    constexpr double kNoteSeconds = 0.25;
    constexpr double kTwoPi = 2.0 * std::numbers::pi;
    // A short chord progression, fundamental frequencies in Hz.
    constexpr double kRoots[] = {110.0, 146.83, 164.81, 130.81, 98.0, 123.47};
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 40.0);

    std::vector<int16_t> samples(blocks * kBlockSamples);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Each note lasts 0.25 s, which is 12000 samples at 48000 Hz. The truncated index picks
        // the root, cycling through all six.
        const auto note = static_cast<size_t>(t / kNoteSeconds);
        const double inNote = t - static_cast<double>(note) * kNoteSeconds;
        // Fast attack, exponential decay.
        const double envelope = std::min(1.0, inNote / 0.005) * std::exp(-inNote * 6.0);
        const double root = kRoots[note % std::size(kRoots)];
        double value = 0.0;
        value += 0.45 * std::sin(kTwoPi * root * t);
        value += 0.20 * std::sin(kTwoPi * root * 2.0 * t + 0.3);
        value += 0.12 * std::sin(kTwoPi * root * 1.5 * t + 1.1);  // the fifth
        value += 0.06 * std::sin(kTwoPi * root * 5.0 * t);
        value += 0.04 * std::sin(kTwoPi * root * 11.0 * t + 0.7);
        value += 0.03 * std::sin(kTwoPi * 3520.0 * t) * envelope;  // bright overtones
        value += 0.015 * std::sin(kTwoPi * 7040.0 * t + 2.0) * envelope;
        // A slow pad under the notes keeps the signal from falling silent.
        const double pad = 0.08 * std::sin(kTwoPi * 55.0 * t) * (0.6 + 0.4 * std::sin(kTwoPi * 0.3 * t));
        // The Gaussian noise, with standard deviation 40, is added after scaling, so it stays at
        // that level in sample units.
        samples[i] = toSample(23000.0 * (value * envelope + pad) + noise(random));
    }
    return samples;
}

std::vector<int16_t> pinkNoiseSignal(size_t blocks, uint32_t seed, double rms) {
    // Sixteen white sources, source k drawn anew every 2^k samples (the one that
    // changes at sample i is the count of trailing zero bits of i), summed with one
    // source drawn every sample: each octave down gets one more source of the same
    // power, about 3 dB per octave.
    constexpr int kRows = 16;
    std::mt19937 random(seed);
    std::normal_distribution<double> white(0.0, 1.0);
    // All rows are drawn before the first sample, so sample 0 already sums 16 sources plus its own
    // fresh one.
    double rows[kRows];
    double sum = 0.0;
    for (double& row : rows) {
        row = white(random);
        sum += row;
    }
    // The sum of kRows + 1 unit sources has a standard deviation of sqrt(kRows + 1).
    const double scale = rms / std::sqrt(static_cast<double>(kRows + 1));
    std::vector<int16_t> samples(blocks * kBlockSamples);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i > 0) {
            // For example, i = 12 (binary 1100) redraws row 2. Every multiple of 32768 lands on
            // row 15, the cap.
            const int row = std::min(std::countr_zero(i), kRows - 1);
            sum -= rows[row];
            rows[row] = white(random);
            sum += rows[row];
        }
        samples[i] = toSample(scale * (sum + white(random)));
    }
    return samples;
}

std::vector<int16_t> noiseSignal(size_t blocks, uint32_t seed, int amplitude) {
    std::mt19937 random(seed);
    // Both bounds are inclusive, so amplitude 32767 covers the whole int16 range and amplitude 40
    // gives -41..40.
    std::uniform_int_distribution<int> value(-amplitude - 1, amplitude);
    std::vector<int16_t> samples(blocks * kBlockSamples);
    for (int16_t& sample : samples) {
        sample = static_cast<int16_t>(value(random));
    }
    return samples;
}

std::vector<int16_t> squareWave(size_t blocks, int halfPeriod, int16_t high, int16_t low) {
    std::vector<int16_t> samples(blocks * kBlockSamples);
    for (size_t i = 0; i < samples.size(); ++i) {
        // With halfPeriod 3, samples 0-2 take `high`, 3-5 take `low`, and 6-8 take `high` again.
        // halfPeriod must not be zero.
        samples[i] = (i / static_cast<size_t>(halfPeriod)) % 2 == 0 ? high : low;
    }
    return samples;
}

std::vector<int16_t> clippedRamp(size_t blocks, int start, int slope) {
    std::vector<int16_t> samples(blocks * kBlockSamples);
    // The 64-bit accumulator keeps moving past the limits without overflow, so the output stays
    // clamped, and slope 0 holds `start`. For example, start -32768 with slope 4096 reaches 32768
    // at sample 16, which is clamped to 32767.
    int64_t value = start;
    for (int16_t& sample : samples) {
        sample = static_cast<int16_t>(std::clamp<int64_t>(value, -32768, 32767));
        value += slope;
    }
    return samples;
}

std::vector<int16_t> sineWave(size_t blocks, double period, double amplitude) {
    std::vector<int16_t> samples(blocks * kBlockSamples);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = toSample(amplitude * std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / period));
    }
    return samples;
}

std::vector<int16_t> burstsAndSilence(size_t blocks, uint32_t seed, size_t loudBlocks, size_t quietBlocks) {
    std::vector<int16_t> samples = noiseSignal(blocks, seed, 32767);
    const size_t cycle = loudBlocks + quietBlocks;
    for (size_t i = 0; i < samples.size(); ++i) {
        // The block index is taken within a cycle of loud plus quiet blocks. With 5 loud and 1
        // quiet, blocks 5, 11, 17 and so on are zeroed.
        if ((i / kBlockSamples) % cycle >= loudBlocks) {
            samples[i] = 0;
        }
    }
    return samples;
}

std::vector<int16_t> spikes(size_t blocks, int spacing) {
    std::vector<int16_t> samples(blocks * kBlockSamples);
    bool positive = true;
    // The first spike, at sample 0, is positive. All other samples keep the zero the vector was
    // built with.
    for (size_t i = 0; i < samples.size(); i += static_cast<size_t>(spacing)) {
        samples[i] = positive ? int16_t{32767} : int16_t{-32768};
        positive = !positive;
    }
    return samples;
}

double signalToNoiseDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
    double signal = 0.0;
    double noise = 0.0;
    // Only the overlapping length of the two streams is compared.
    for (size_t i = 0; i < original.size() && i < decoded.size(); ++i) {
        const double o = original[i];
        const double error = o - decoded[i];
        signal += o * o;
        noise += error * error;
    }
    // Identical streams, including two silent ones, give infinity rather than dividing by zero. A
    // silent original against a nonzero decode reaches log10(0), which is negative infinity.
    if (noise == 0.0) {
        return INFINITY;
    }
    return 10.0 * std::log10(signal / noise);
}

}  // namespace ZQLib::ZQ::CodecTesting
