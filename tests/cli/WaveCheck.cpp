/*
 * Runs the sndfile-info and sox command-line tools on a file and adds small sample helpers for the
 * CLI tests. InspectWave turns the tool's report into a CWaveReport, and SoxFileType trims sox's
 * answer. SignalToNoise, Channel and Lines work only on data already in memory.
 */
#include "WaveCheck.h"

#include <cmath>
#include <sstream>

#include "../wavefile/ExternalTool.h"

namespace clitest {

CWaveReport InspectWave(const std::filesystem::path& path) {
    CWaveReport wave;
    // When the tool cannot run, the default report comes back with sound false and every number
    // zero.
    if (!wavetest::RunTool("sndfile-info " + wavetest::Quoted(path), &wave.report)) {
        return wave;
    }
    const std::string frames = wavetest::ReportValue(wave.report, "Frames");
    const std::string rate = wavetest::ReportValue(wave.report, "Sample Rate");
    const std::string channels = wavetest::ReportValue(wave.report, "Channels");
    // The tool reads damaged files as far as it can and says what the headers should be.
    wave.sound = !frames.empty() && wave.report.find("should be") == std::string::npos;
    // Rate and channels are parsed only for a sound file; std::stoul and std::stoi throw if a
    // field is empty or not numeric.
    if (wave.sound) {
        wave.frames = static_cast<uint32_t>(std::stoul(frames));
        wave.rate = static_cast<uint32_t>(std::stoul(rate));
        wave.channels = std::stoi(channels);
    }
    return wave;
}

std::string SoxFileType(const std::filesystem::path& path) {
    std::string output;
    if (!wavetest::RunTool("sox --i -t " + wavetest::Quoted(path), &output)) {
        return {};
    }
    // Trailing newlines and spaces are stripped so the result compares equal to a bare type name.
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
        output.pop_back();
    }
    return output;
}

double SignalToNoise(const std::vector<int16_t>& expected, const std::vector<int16_t>& actual, size_t first,
                     size_t last) {
    double signal = 0;
    double noise = 0;
    // The range is clipped to the shorter vector, so a large last is harmless; sizes 10 and 8 with
    // [0, 20) sum over indices 0 to 7.
    for (size_t i = first; i < last && i < expected.size() && i < actual.size(); ++i) {
        const double difference = double(actual[i]) - double(expected[i]);
        signal += double(expected[i]) * expected[i];
        noise += difference * difference;
    }
    // Zero noise, an empty range included, reports 200 dB instead of dividing by zero.
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

std::vector<int16_t> Channel(const std::vector<int16_t>& interleaved, int channels, int channel) {
    std::vector<int16_t> samples;
    // Takes every channels-th sample from offset channel; 6 samples, 2 channels, channel 1 gives
    // indices 1, 3, 5.
    for (size_t i = static_cast<size_t>(channel); i < interleaved.size(); i += static_cast<size_t>(channels)) {
        samples.push_back(interleaved[i]);
    }
    return samples;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace clitest
