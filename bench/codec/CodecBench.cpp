// Throughput of the block decoder and encoder at every width, on a music-like signal,
// and the signal-to-noise ratio each width reaches on it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "TestSignals.h"
#include "codec/BlockDecoder.h"
#include "codec/BlockEncoder.h"

namespace {

using namespace ZQLib::ZQ;

constexpr size_t kBlockSamples = 16;
// Four seconds at 48 kHz.
constexpr size_t kBlocks = 4 * 48000 / kBlockSamples;

const std::vector<int16_t>& music() {
    static const std::vector<int16_t> signal = CodecTesting::musicLikeSignal(kBlocks, 2026);
    return signal;
}

std::vector<uint8_t> encodeStream(const std::vector<int16_t>& samples, int width) {
    const auto blockBytes = static_cast<size_t>(2 * width);
    std::vector<uint8_t> stream(samples.size() / kBlockSamples * blockBytes);
    CEncoderState encoder;
    int32_t link = 0;
    for (size_t block = 0; block * kBlockSamples < samples.size(); ++block) {
        link = encodeBlock(encoder, &samples[block * kBlockSamples], &stream[block * blockBytes], link, width);
    }
    return stream;
}

std::vector<int16_t> decodeStream(const std::vector<uint8_t>& stream, int width) {
    const auto blockBytes = static_cast<size_t>(2 * width);
    std::vector<int16_t> samples(stream.size() / blockBytes * kBlockSamples);
    CDecoderState decoder;
    int32_t link = 0;
    for (size_t block = 0; block * blockBytes < stream.size(); ++block) {
        link = decodeBlock(decoder, &stream[block * blockBytes], &samples[block * kBlockSamples], link, width);
    }
    return samples;
}

void setSampleRate(benchmark::State& state, size_t samplesPerIteration) {
    state.counters["Msamples"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(samplesPerIteration) / 1e6,
                           benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const std::vector<uint8_t> stream = encodeStream(music(), width);
    const auto blockBytes = static_cast<size_t>(2 * width);
    std::vector<int16_t> samples(music().size());
    for (auto _ : state) {
        CDecoderState decoder;
        int32_t link = 0;
        for (size_t block = 0; block < kBlocks; ++block) {
            link = decodeBlock(decoder, &stream[block * blockBytes], &samples[block * kBlockSamples], link, width);
        }
        benchmark::DoNotOptimize(link);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    setSampleRate(state, samples.size());
}

void BM_Encode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const std::vector<int16_t>& samples = music();
    const auto blockBytes = static_cast<size_t>(2 * width);
    std::vector<uint8_t> stream(kBlocks * blockBytes);
    for (auto _ : state) {
        CEncoderState encoder;
        int32_t link = 0;
        for (size_t block = 0; block < kBlocks; ++block) {
            link = encodeBlock(encoder, &samples[block * kBlockSamples], &stream[block * blockBytes], link, width);
        }
        benchmark::DoNotOptimize(link);
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    setSampleRate(state, samples.size());
}

BENCHMARK(BM_Decode)->ArgName("width")->DenseRange(4, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode)->ArgName("width")->DenseRange(4, 8)->Unit(benchmark::kMicrosecond);

void printQualityTable() {
    std::printf("Signal-to-noise ratio on %zu samples of the music-like signal:\n", music().size());
    std::printf("  width  SNR (dB)\n");
    for (int width = 4; width <= 8; ++width) {
        const std::vector<int16_t> decoded = decodeStream(encodeStream(music(), width), width);
        std::printf("  %5d  %8.2f\n", width, CodecTesting::signalToNoiseDb(music(), decoded));
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    printQualityTable();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
