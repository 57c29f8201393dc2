#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sample streams for codec tests and benchmarks. Every generator is deterministic for
// its seed and returns a whole number of 16-sample blocks.
namespace ZQLib::ZQ::CodecTesting {

// Music-like: a few tones with harmonics under note envelopes, plus a little noise,
// peaking near -3 dBFS, at 48000 samples per second.
std::vector<int16_t> musicLikeSignal(size_t blocks, uint32_t seed);

// Pink noise (power falling 3 dB per octave) with an RMS level near `rms`, clipped to
// 16 bits in the rare peaks beyond them.
std::vector<int16_t> pinkNoiseSignal(size_t blocks, uint32_t seed, double rms);

// Uniform noise in -amplitude-1..amplitude.
std::vector<int16_t> noiseSignal(size_t blocks, uint32_t seed, int amplitude);

// Alternates between `high` for `halfPeriod` samples and `low` for as many.
std::vector<int16_t> squareWave(size_t blocks, int halfPeriod, int16_t high, int16_t low);

// A line that starts at `start`, rises by `slope` per sample and sticks at the
// limits of the 16-bit range once it reaches them (negative slopes fall).
std::vector<int16_t> clippedRamp(size_t blocks, int start, int slope);

// A sine of `period` samples and `amplitude`, clipped to 16 bits when it exceeds them.
std::vector<int16_t> sineWave(size_t blocks, double period, double amplitude);

// Full-scale noise for `loudBlocks` blocks, then silence, repeated.
std::vector<int16_t> burstsAndSilence(size_t blocks, uint32_t seed, size_t loudBlocks, size_t quietBlocks);

// Single full-scale spikes (alternating sign) every `spacing` samples on silence.
std::vector<int16_t> spikes(size_t blocks, int spacing);

// Signal-to-noise ratio of `decoded` against `original`, in dB.
double signalToNoiseDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded);

}  // namespace ZQLib::ZQ::CodecTesting
