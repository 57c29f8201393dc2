// The peaks of one hour of one cell (44.1 kHz, 8 bits per sample), as the song overview
// computes them: the song opened in a session, the cell decoded as its export, folded
// into 1000 columns (the SVG timeline) and into 32768 (the window's).
//
// Times are the process's CPU time; the card lives in /dev/shm when it exists, so the
// figures show the program's own cost, not the disk's.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/CardSession.h"
#include "app/SongOverview.h"
#include "cardfs/CardBuilder.h"
#include "codec/BlockEncoder.h"

namespace fs = std::filesystem;
namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kBlocks = 3600 * kRate / 16;  // one hour
constexpr int kWidth = 8;
constexpr uint32_t kClusterBlocks = 1024;  // at 8 bits a sample, one cluster

fs::path Card() { return zqbench::Work() / "card"; }

// A card whose song 1 has one event of an hour in cell 1/1: a cluster of music encoded
// once, laid out again and again.
void BuildCard() {
    std::vector<int16_t> samples(kClusterBlocks * 16);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        samples[i] = static_cast<int16_t>(15000 * std::sin(2 * M_PI * 220 * t) + 4000 * std::sin(2 * M_PI * 1330 * t));
    }
    std::vector<uint8_t> cluster;
    ZQLib::ZQ::CEncoderState state;
    int32_t link = 0;
    for (uint32_t b = 0; b < kClusterBlocks; ++b) {
        uint8_t block[16];
        link = ZQLib::ZQ::encodeBlock(state, samples.data() + b * 16, block, link, kWidth);
        cluster.insert(cluster.end(), block, block + 2 * kWidth);
    }
    std::vector<uint8_t> blocks;
    blocks.reserve(size_t{kBlocks} * 2 * kWidth);
    while (blocks.size() < size_t{kBlocks} * 2 * kWidth) {
        blocks.insert(blocks.end(), cluster.begin(), cluster.end());
    }
    blocks.resize(size_t{kBlocks} * 2 * kWidth);
    CB::Song song;
    song.takeData.clear();
    const uint32_t first = CB::AppendTake(song.takeData, blocks, kWidth);
    song.events = {CB::MakeEvent(0, 0, 0, kBlocks, first)};
    CB::Card card;
    card.songs = {song};
    CB::Build(Card().string(), card);
}

void PeaksOfOneHour(benchmark::State& state) {
    if (!fs::exists(Card())) {
        BuildCard();
    }
    const int columns = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double start = zqbench::CpuSeconds(RUSAGE_SELF);
        ZQApp::CCardSession session;
        session.OpenCard(Card().string());
        session.OpenSong(1);
        ZQApp::CSongOverview overview = ZQApp::DescribeSong(*session.Song());
        const ZQApp::CResult result = ZQApp::ComputePeaks(session, overview, columns);
        if (!result.Succeeded() || overview.columns != columns) {
            state.SkipWithError("the peaks could not be computed");
            break;
        }
        benchmark::DoNotOptimize(overview.cells.front().peaks.data());
        state.SetIterationTime(zqbench::CpuSeconds(RUSAGE_SELF) - start);
    }
    state.counters["Msamples/s"] =
        benchmark::Counter(double(kBlocks) * 16 * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(PeaksOfOneHour)->Arg(1000)->Arg(32768)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    zqbench::RemoveWork();
    return 0;
}
