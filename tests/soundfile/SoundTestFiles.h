#pragma once

// Sound files made by the third-party tools for the tests of the sound file source, and
// the samples the tools read back from them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "soundfile/ChannelMap.h"
#include "soundfile/SoundFileSource.h"

namespace soundtest {

namespace fs = std::filesystem;

// Runs a shell command and fails the current test when it fails.
void RunCommand(const std::string& command);

// Makes `path` with sox's generator at `rate` with `channels` channels, stored as
// `outputOptions` say ("-b 24", "-e float"): the generator's noise is the same from run
// to run.
void Synthesize(const fs::path& path, uint32_t rate, int channels, const std::string& outputOptions,
                const std::string& synth);

// The samples sox reads from `path`, as 16-bit integers interleaved, without dither.
std::vector<int16_t> SoxSamples(const fs::path& path);

// The samples ffmpeg decodes from `path`, as 16-bit integers interleaved.
std::vector<int16_t> FfmpegSamples(const fs::path& path);

// The samples ffmpeg decodes from `path` as floats interleaved, beyond full scale too.
std::vector<float> FfmpegFloatSamples(const fs::path& path);

// Writes `path` with ffmpeg's expression generator: `expression` of t for each channel
// ("1.5*sin(2*PI*1000*t)|0"), as 32-bit float WAV.
void GenerateFloatWave(const fs::path& path, uint32_t rate, const std::string& expression, double seconds);

// What a conversion delivered: per target channel, every sample.
struct Converted {
    std::vector<std::vector<int16_t>> channels;
    uint64_t clipped = 0;
    bool exact = false;
    bool resampled = false;
};

// Opens `path`, starts the conversion and reads everything in reads of `readFrames`
// frames; then checks that not one frame more can be read. Fails the current test on
// any failure.
Converted ConvertAll(const fs::path& path, uint32_t targetRate, const ZQLib::ZQ::CChannelMap& map,
                     uint32_t readFrames = 16, uint64_t seed = ZQLib::ZQ::CSoundFileSource::kDefaultDitherSeed);

// The interleaved samples of a conversion.
std::vector<int16_t> Interleave(const Converted& converted);

// The ratio of a full-scale sine's power to the power of the difference between two
// signals, in dB, over their common length.
double FullScaleSnr(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference);

}  // namespace soundtest
