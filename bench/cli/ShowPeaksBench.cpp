// The peak memory and time of `zqcard show CARD 1 --json --peaks N`, the program run in a
// process of its own as a script runs it, its output thrown away: a song of 64 recorded
// cells (ZQ-A10, 8 tracks of 8 V-tracks, 44.1 kHz, 8 bits a sample) of one minute each,
// with N from a few columns to the most allowed. The memory must not grow with N times
// the number of cells. Times are wall time and the program's processor time.
//
// The card lives in /dev/shm when it exists, so the figures show the program's own cost.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/SongOverview.h"
#include "cardfs/CardBuilder.h"
#include "codec/BlockEncoder.h"

namespace fs = std::filesystem;
namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kBlocks = 60 * kRate / 16;  // one minute
constexpr int kWidth = 8;

fs::path Card() { return zqbench::Work() / "card"; }

// Every cell of song 1 plays a one-minute take of two tones, one of eight, as a track's
// V-tracks hold takes of one part.
void BuildCard() {
    CB::Song song;
    song.modelName = "ZQ-A10";
    song.takeData.clear();
    std::vector<uint32_t> takes;
    for (int take = 0; take < 8; ++take) {
        std::vector<uint8_t> blocks;
        blocks.reserve(size_t{kBlocks} * 2 * kWidth);
        ZQLib::ZQ::CEncoderState state;
        int32_t link = 0;
        int16_t samples[16];
        for (uint32_t b = 0; b < kBlocks; ++b) {
            for (int i = 0; i < 16; ++i) {
                const double t = double(b * 16 + i) / kRate;
                samples[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * (110 + 30 * take) * t) +
                                                  3000 * std::sin(2 * M_PI * 1330 * t));
            }
            uint8_t block[2 * kWidth];
            link = ZQLib::ZQ::encodeBlock(state, samples, block, link, kWidth);
            blocks.insert(blocks.end(), block, block + 2 * kWidth);
        }
        takes.push_back(CB::AppendTake(song.takeData, blocks, kWidth));
    }
    for (int cell = 0; cell < 64; ++cell) {
        song.events.push_back(CB::MakeEvent(cell / 8, cell % 8, 0, kBlocks, takes[cell % 8]));
    }
    CB::Card card;
    card.songs = {song};
    CB::Build(Card().string(), card);
}

void ShowPeaks(benchmark::State& state) {
    if (!fs::exists(Card())) {
        BuildCard();
    }
    const std::string columns = std::to_string(state.range(0));
    long peakKiB = 0;
    double cpu = 0;  // of the program, user and system
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execl(ZQCARD_PATH, "zqcard", "show", Card().c_str(), "1", "--json", "--peaks", columns.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("zqcard show failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
        cpu += zqbench::CpuSeconds(usage);
    }
    state.counters["peak RSS MiB"] = static_cast<double>(peakKiB) / 1024.0;
    state.counters["CPU s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(ShowPeaks)
    ->Arg(1000)
    ->Arg(65536)
    ->Arg(ZQApp::kMaxPeakColumns)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zqbench::RemoveWork();
    return 0;
}
