// Ten minutes of 48 kHz 24-bit stereo converted to 44.1 kHz 16-bit: by the sound file
// source, read in blocks of 16 frames as an import reads it, and by sox run as a child
// process on the same file (`sox in.wav -b 16 -r 44100 out.wav`, its default quality,
// and with `rate -v`, the very high quality the source uses). The source's figure is
// the conversion alone; sox's includes writing its output file (to memory, see below).
// Beside them, the source's two other paths: dither only (24-bit at the target rate)
// and the exact copy (16-bit at the target rate).
//
// Times are processor time (user and system): the source's is this process's, sox's is
// the child's, which does not count what other processes on the machine take. The files
// live in /dev/shm when it exists, so that no disk is timed.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSignal.h"
#include "soundfile/SoundFileSource.h"

namespace fs = std::filesystem;
using namespace ZQLib::ZQ;

namespace {

using namespace zqbench;

// Music-like content: a few tones and some noise, well below full scale.
const fs::path& Input24At48k() {
    static const fs::path path = MakeTestSignal("in-48k-24.wav", 48000, 24);
    return path;
}

void Convert(benchmark::State& state, const fs::path& input, uint32_t targetRate) {
    const long rssBefore = MaxRssKiB();
    uint64_t frames = 0;
    std::vector<int16_t> left(16);
    std::vector<int16_t> right(16);
    int16_t* buffers[] = {left.data(), right.data()};
    for (auto _ : state) {
        const double start = CpuSeconds(RUSAGE_SELF);
        CSoundFileSource source;
        if (!source.Open(input.string()) || !source.Start(targetRate, CChannelMap::Identity(2))) {
            state.SkipWithError(source.LastDetail().Text().c_str());
            return;
        }
        frames = source.OutputFrames();
        for (uint64_t done = 0; done < frames; done += 16) {
            if (!source.Read(buffers, static_cast<uint32_t>(std::min<uint64_t>(16, frames - done)))) {
                state.SkipWithError(source.LastDetail().Text().c_str());
                return;
            }
            benchmark::DoNotOptimize(left[0]);
        }
        state.SetIterationTime(CpuSeconds(RUSAGE_SELF) - start);
    }
    state.counters["Msamples/s"] =
        benchmark::Counter(static_cast<double>(frames * 2) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["x realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss growth MiB"] = static_cast<double>(MaxRssKiB() - rssBefore) / 1024.0;
}

void BM_SourceTo44k16(benchmark::State& state) { Convert(state, Input24At48k(), 44100); }

void BM_SourceDitherOnly(benchmark::State& state) { Convert(state, Input24At48k(), 48000); }

void BM_SourceExactCopy(benchmark::State& state) {
    static const fs::path input = MakeTestSignal("in-44k-16.wav", 44100, 16);
    Convert(state, input, 44100);
}

void Sox(benchmark::State& state, const std::vector<std::string>& effects) {
    const fs::path output = Work() / "sox-out.wav";
    for (auto _ : state) {
        fs::remove(output);
        std::vector<std::string> arguments = {"sox", Input24At48k().string(), "-b", "16", output.string()};
        arguments.insert(arguments.end(), effects.begin(), effects.end());
        const double start = CpuSeconds(RUSAGE_CHILDREN);
        if (!RunProgram(arguments)) {
            state.SkipWithError("sox failed");
            return;
        }
        state.SetIterationTime(CpuSeconds(RUSAGE_CHILDREN) - start);
    }
    fs::remove(output);
    state.counters["x realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SoxTo44k16(benchmark::State& state) { Sox(state, {"rate", "44100"}); }
void BM_SoxVeryHighTo44k16(benchmark::State& state) { Sox(state, {"rate", "-v", "44100"}); }

BENCHMARK(BM_SourceTo44k16)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxTo44k16)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxVeryHighTo44k16)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourceDitherOnly)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourceExactCopy)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveWork();
    return 0;
}
