/*
 * Drives sox and ffmpeg through shell commands to make test sound files and to decode them back
 * into vectors of samples, and runs a CSoundFileSource conversion to its end. Each decoding helper
 * writes a raw little-endian file into a TempDir, parses it, and the folder is removed when the
 * helper returns. ConvertAll fills per-channel vectors by pointing the source's read buffers
 * straight into them. Interleave puts that result into the tools' frame-by-frame layout, and
 * FullScaleSnr then scores the two against each other.
 */
#include "SoundTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "support/TempDir.h"
#include "wavefile/ExternalTool.h"

namespace soundtest {

using ZQLib::ZQ::CChannelMap;
using ZQLib::ZQ::CSoundFileSource;

// ASSERT_TRUE may only be used in a void function, and on failure it returns from RunCommand
// alone. Callers go on running and learn of the failure only through the test's state.
void RunCommand(const std::string& command) { ASSERT_TRUE(wavetest::RunTool(command)); }

void Synthesize(const fs::path& path, uint32_t rate, int channels, const std::string& outputOptions,
                const std::string& synth) {
    // -R asks sox for repeatable output and -n stands for a null input, so the synth effect alone
    // makes the signal. outputOptions sit just before the output name so that they apply to the
    // output file.
    RunCommand("sox -R -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -n " + outputOptions + " " +
               wavetest::Quoted(path) + " synth " + synth);
}

namespace {

// A trailing odd byte is dropped by the division by two. A file that could not be opened reads as
// no bytes and gives an empty vector.
std::vector<int16_t> RawSamples(const fs::path& raw) {
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Each sample is built low byte first, whatever the host's byte order. The uint8_t casts
        // stop a negative char from sign-extending into the high bits: bytes 0x34 0xFE give
        // 0xFE34, which is -460 as int16_t.
        samples[i] =
            static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

}  // namespace

std::vector<int16_t> SoxSamples(const fs::path& path) {
    zqtest::TempDir folder;
    const fs::path raw = folder.path() / "samples.raw";
    // -L forces little-endian output so that it matches what RawSamples decodes.
    RunCommand("sox -D " + wavetest::Quoted(path) + " -t raw -e signed -b 16 -L " + wavetest::Quoted(raw));
    return RawSamples(raw);
}

std::vector<int16_t> FfmpegSamples(const fs::path& path) {
    zqtest::TempDir folder;
    const fs::path raw = folder.path() / "samples.raw";
    // The s16le format with the pcm_s16le codec gives exactly the layout RawSamples expects.
    RunCommand("ffmpeg -nostdin -v error -i " + wavetest::Quoted(path) + " -f s16le -c:a pcm_s16le " +
               wavetest::Quoted(raw));
    return RawSamples(raw);
}

std::vector<float> FfmpegFloatSamples(const fs::path& path) {
    zqtest::TempDir folder;
    const fs::path raw = folder.path() / "samples.raw";
    // f32le keeps values beyond ±1.0 that a 16-bit decode would clip.
    RunCommand("ffmpeg -nostdin -v error -i " + wavetest::Quoted(path) + " -f f32le -c:a pcm_f32le " +
               wavetest::Quoted(raw));
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    // Only whole floats are copied; the leftover bytes of a partial float are dropped.
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

void GenerateFloatWave(const fs::path& path, uint32_t rate, const std::string& expression, double seconds) {
    // The lavfi source is wrapped in single quotes so the shell leaves characters such as | and
    // parentheses in the expression alone. -y overwrites an existing file, and seconds 0.5 becomes
    // d=0.500000.
    RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=" + expression + ":s=" + std::to_string(rate) +
               ":d=" + std::to_string(seconds) + "' -c:a pcm_f32le " + wavetest::Quoted(path));
}

// Every failure is reported through ADD_FAILURE and returns what has been filled so far. A caller
// therefore always gets a Converted, possibly with empty channels or partly zero ones.
Converted ConvertAll(const fs::path& path, uint32_t targetRate, const CChannelMap& map, uint32_t readFrames,
                     uint64_t seed) {
    Converted converted;
    CSoundFileSource source;
    if (!source.Open(path.string())) {
        ADD_FAILURE() << "Open: " << source.LastDetail().Text();
        return converted;
    }
    if (!source.Start(targetRate, map, seed)) {
        ADD_FAILURE() << "Start: " << source.LastDetail().Text();
        return converted;
    }
    converted.exact = source.CopiesExactly();
    converted.resampled = source.Resamples();
    const uint64_t frames = source.OutputFrames();
    // Every channel is sized to the whole output before reading, so the read buffers can point
    // into it and Read writes the samples in place.
    converted.channels.assign(source.TargetChannels(), std::vector<int16_t>(frames));
    std::vector<int16_t*> buffers(source.TargetChannels());
    for (uint64_t done = 0; done < frames;) {
        // The last read is cut to what is left: with 100 frames and readFrames 16 there are six
        // reads of 16 and one of 4.
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(readFrames, frames - done));
        // The pointers are moved on to frame `done` before every read.
        for (size_t t = 0; t < buffers.size(); ++t) {
            buffers[t] = converted.channels[t].data() + done;
        }
        if (!source.Read(buffers.data(), count)) {
            ADD_FAILURE() << "Read at frame " << done << ": " << source.LastDetail().Text();
            return converted;
        }
        done += count;
    }
    EXPECT_EQ(source.RemainingFrames(), 0u);
    // The probing read goes into a one-frame spare buffer, so an unexpected extra frame cannot
    // overwrite the result.
    std::vector<int16_t> spare(source.TargetChannels());
    for (size_t t = 0; t < buffers.size(); ++t) {
        buffers[t] = &spare[t];
    }
    EXPECT_FALSE(source.Read(buffers.data(), 1)) << "a frame beyond the count";
    // The clip count is read only after every frame has been converted.
    converted.clipped = source.ClippedSamples();
    return converted;
}

// The frame count is taken from the first channel. Output runs frame by frame with the channels in
// order: L0 R0 L1 R1 and so on.
std::vector<int16_t> Interleave(const Converted& converted) {
    std::vector<int16_t> samples;
    if (converted.channels.empty()) {
        return samples;
    }
    const size_t frames = converted.channels[0].size();
    samples.reserve(frames * converted.channels.size());
    for (size_t i = 0; i < frames; ++i) {
        for (const std::vector<int16_t>& channel : converted.channels) {
            samples.push_back(channel[i]);
        }
    }
    return samples;
}

// Compares the two sample by sample over the shorter length. The signal power is a full-scale
// sine's, 32767²/2, and the noise power is the mean squared difference. A difference of 1 in every
// sample gives 10·log10(536838144.5), about 87.3 dB.
double FullScaleSnr(const std::vector<int16_t>& ours, const std::vector<int16_t>& reference) {
    const size_t count = std::min(ours.size(), reference.size());
    double error = 0;
    for (size_t i = 0; i < count; ++i) {
        const double difference = static_cast<double>(ours[i]) - reference[i];
        error += difference * difference;
    }
    const double fullScale = 32767.0 * 32767.0 / 2;
    // No samples or identical signals give infinity rather than dividing by zero.
    if (count == 0 || error == 0) {
        return INFINITY;
    }
    return 10 * std::log10(fullScale / (error / static_cast<double>(count)));
}

}  // namespace soundtest
