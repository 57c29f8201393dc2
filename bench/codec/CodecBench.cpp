// Throughput of the block decoder and of both encoders (standard and best) at every
// width, and the signal-to-noise ratio each encoder reaches on three kinds of sound:
// the music-like test signal, pink noise, and a plucked string that sox synthesises
// at run time (left out, with a note, where sox is not installed).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "TestSignals.h"
#include "codec/BlockDecoder.h"
#include "codec/BlockEncoder.h"

namespace {

using namespace ZQLib::ZQ;

// The number of samples in a codec block; a block encodes to 2 * width bytes, so width 4 gives 8
// bytes and width 8 gives 16.
constexpr size_t kBlockSamples = 16;
// Four seconds at 48 kHz.
constexpr size_t kBlocks = 4 * 48000 / kBlockSamples;

// Built once on first use and shared by every benchmark and by the quality table, so all of them
// measure the same samples.
const std::vector<int16_t>& music() {
    static const std::vector<int16_t> signal = CodecTesting::musicLikeSignal(kBlocks, 2026);
    return signal;
}

const std::vector<int16_t>& pinkNoise() {
    // About -18 dBFS RMS.
    static const std::vector<int16_t> signal = CodecTesting::pinkNoiseSignal(kBlocks, 2026, 4000.0);
    return signal;
}

// Three seconds of a plucked C3 string at 44100 Hz from sox's synthesiser, in its
// repeatable mode so that every run measures the same samples; empty without sox.
std::vector<int16_t> synthesisePluck() {
    // Asks sox for raw signed 16-bit little-endian mono. Its error output is discarded, so a
    // missing sox shows only through the exit status.
    FILE* pipe = popen("sox -R -n -r 44100 -b 16 -e signed-integer -c 1 -L -t raw - synth 3 pluck C3 2>/dev/null", "r");
    if (pipe == nullptr) {
        return {};
    }
    std::vector<int16_t> samples;
    unsigned char frame[2];
    while (std::fread(frame, 1, sizeof frame, pipe) == sizeof frame) {
        // Assembles each little-endian pair: bytes 0x18 and 0xFC give 0xFC18, which is -1000 as an
        // int16_t.
        samples.push_back(static_cast<int16_t>(frame[0] | (frame[1] << 8)));
    }
    // A non-zero status, as when the shell cannot find sox, gives an empty signal, which the table
    // reports as not measured.
    if (pclose(pipe) != 0) {
        return {};
    }
    // Trims to whole blocks, as the encoders take 16 samples at a time: 3 s at 44100 Hz is 132300
    // samples, cut to 8268 blocks or 132288 samples.
    samples.resize(samples.size() / kBlockSamples * kBlockSamples);
    return samples;
}

const std::vector<int16_t>& pluck() {
    static const std::vector<int16_t> signal = synthesisePluck();
    return signal;
}

// Encodes block by block and passes each call's returned link into the next, so every block
// depends on the ones before it and the stream decodes only from its start.
std::vector<uint8_t> encodeStream(const std::vector<int16_t>& samples, int width, EEncoderQuality quality) {
    const auto blockBytes = static_cast<size_t>(2 * width);
    std::vector<uint8_t> stream(samples.size() / kBlockSamples * blockBytes);
    CEncoderState encoder;
    int32_t link = 0;
    for (size_t block = 0; block * kBlockSamples < samples.size(); ++block) {
        link = encodeBlock(encoder, &samples[block * kBlockSamples], &stream[block * blockBytes], link, width, quality);
    }
    return stream;
}

// Reverses encodeStream, threading the link the same way from 0.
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

// kIsRate divides by the elapsed time, so 192000 samples a round over 1000 rounds in one second
// shows 192 Msamples.
void setSampleRate(benchmark::State& state, size_t samplesPerIteration) {
    state.counters["Msamples"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(samplesPerIteration) / 1e6,
                           benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    // The stream is encoded once, outside the timed loop, so only decoding is measured.
    const std::vector<uint8_t> stream = encodeStream(music(), width, EEncoderQuality::Standard);
    const auto blockBytes = static_cast<size_t>(2 * width);
    std::vector<int16_t> samples(music().size());
    for (auto _ : state) {
        // A new decoder and a zero link each round, so every round decodes the same stream from
        // the same start.
        CDecoderState decoder;
        int32_t link = 0;
        for (size_t block = 0; block < kBlocks; ++block) {
            link = decodeBlock(decoder, &stream[block * blockBytes], &samples[block * kBlockSamples], link, width);
        }
        // These keep the compiler from dropping the decoding as unused.
        benchmark::DoNotOptimize(link);
        benchmark::DoNotOptimize(samples.data());
        benchmark::ClobberMemory();
    }
    setSampleRate(state, samples.size());
}

// The signal is passed as a function, so one body serves both music and pink noise; the pluck is
// measured only in the quality table.
void BM_Encode(benchmark::State& state, const std::vector<int16_t>& (*signal)(), EEncoderQuality quality) {
    const int width = static_cast<int>(state.range(0));
    const std::vector<int16_t>& samples = signal();
    const size_t blocks = samples.size() / kBlockSamples;
    const auto blockBytes = static_cast<size_t>(2 * width);
    std::vector<uint8_t> stream(blocks * blockBytes);
    for (auto _ : state) {
        CEncoderState encoder;
        int32_t link = 0;
        for (size_t block = 0; block < blocks; ++block) {
            link = encodeBlock(encoder, &samples[block * kBlockSamples], &stream[block * blockBytes], link, width,
                               quality);
        }
        benchmark::DoNotOptimize(link);
        benchmark::DoNotOptimize(stream.data());
        benchmark::ClobberMemory();
    }
    setSampleRate(state, samples.size());
}

// DenseRange(4, 8) runs widths 4, 5, 6, 7 and 8.
BENCHMARK(BM_Decode)->ArgName("width")->DenseRange(4, 8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Encode, standard_music, music, EEncoderQuality::Standard)
    ->ArgName("width")
    ->DenseRange(4, 8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Encode, best_music, music, EEncoderQuality::Best)
    ->ArgName("width")
    ->DenseRange(4, 8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Encode, standard_pink, pinkNoise, EEncoderQuality::Standard)
    ->ArgName("width")
    ->DenseRange(4, 8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Encode, best_pink, pinkNoise, EEncoderQuality::Best)
    ->ArgName("width")
    ->DenseRange(4, 8)
    ->Unit(benchmark::kMicrosecond);

double snrAfterRoundTrip(const std::vector<int16_t>& signal, int width, EEncoderQuality quality) {
    return CodecTesting::signalToNoiseDb(signal, decodeStream(encodeStream(signal, width, quality), width));
}

void printQualityTable() {
    struct CSignal {
        const char* name;
        // A reference to the shared static vector, so the table copies no samples.
        const std::vector<int16_t>& samples;
    };
    const CSignal signals[] = {{"music", music()}, {"pink noise", pinkNoise()}, {"pluck", pluck()}};
    std::printf("Signal-to-noise ratio against the source (dB), standard and best encoder:\n");
    std::printf("  %-10s  %5s  %8s  %8s  %6s\n", "signal", "width", "standard", "best", "gain");
    for (const CSignal& signal : signals) {
        if (signal.samples.empty()) {
            std::printf("  %-10s  (not measured: sox is not installed)\n", signal.name);
            continue;
        }
        for (int width = 4; width <= 8; ++width) {
            const double standard = snrAfterRoundTrip(signal.samples, width, EEncoderQuality::Standard);
            const double best = snrAfterRoundTrip(signal.samples, width, EEncoderQuality::Best);
            // The gain is best minus standard: 30.10 dB and 31.25 dB print +1.15.
            std::printf("  %-10s  %5d  %8.2f  %8.2f  %+6.2f\n", signal.name, width, standard, best, best - standard);
        }
    }
    std::printf("\n");
    // Flushed so the whole table is out before the benchmark reporter starts writing.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Stops on arguments the library does not know, before any signal is built or sox is run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // The table is printed first and is not part of any timing.
    printQualityTable();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
