#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace clitest {

// A wave file as libsndfile's sndfile-info sees it. `sound` holds when the tool read it
// and found its headers in agreement with the file's length.
struct CWaveReport {
    bool sound = false;
    std::string report;  // the tool's output, for failure messages
    uint32_t rate = 0;
    uint32_t frames = 0;
    int channels = 0;
};
CWaveReport InspectWave(const std::filesystem::path& path);

// The file's type as sox names it ("wav", "aiff"), empty when sox cannot read it.
std::string SoxFileType(const std::filesystem::path& path);

// Signal-to-noise ratio in dB of `actual` against `expected` over [first, last).
double SignalToNoise(const std::vector<int16_t>& expected, const std::vector<int16_t>& actual, size_t first,
                     size_t last);

// One channel of interleaved samples.
std::vector<int16_t> Channel(const std::vector<int16_t>& interleaved, int channels, int channel);

// Splits text into its lines, without the line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace clitest
