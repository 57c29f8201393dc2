// The backup of one song of 8 cells of 4 minutes each (44.1 kHz, MT1): with one and with
// two workers, beside the same 8 cells exported one after another through the card
// session, as the window program's EXPORT ALL does. And the peak memory of a backup of
// a song of 1 and of 4 minutes a cell, each run in a process of its own.
//
// Times are wall-clock: the backup's point is to use more than one core. The files live
// in /dev/shm when it exists, so that the flushes cost nothing and the figures show the
// program's own work.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "app/CardSession.h"
#include "app/ExportPlan.h"
#include "backup/BackupRun.h"
#include "cardfs/CardBuilder.h"
#include "codec/BlockEncoder.h"

namespace fs = std::filesystem;
using namespace ZQLib::ZQ;

namespace {

constexpr uint32_t kRate = 44100;
// kChunkBlocks below equals kBlocksPerCluster, so each write in Card() is exactly one cluster.
constexpr int kWidth = 8;  // MT1: 1024 blocks fill a cluster
constexpr uint32_t kBlocksPerCluster = 1024;
constexpr int kCells = 8;
constexpr size_t kChunkBlocks = 1024;

// Converts minutes to 16-sample blocks, taking the product in 64 bits so that long lengths do not
// wrap before the division: 4 minutes give 60 * 4 * 44100 / 16 = 661500 blocks, and 1 minute gives
// 165375.
uint32_t BlocksOfMinutes(int minutes) { return static_cast<uint32_t>(uint64_t{60} * minutes * kRate / 16); }

// Cell c (track c + 1, V-track 1) plays its own take of `minutes` minutes: a few tones
// of its own under a slow envelope. The take data is encoded and written a cluster at a
// time, never held whole.
fs::path Card(int minutes) {
    // Cards already built in this process, keyed by length. BM_ExportOneAfterAnother and BM_Backup
    // both ask for Card(4) and share one card, and BM_BackupPeakMemory builds its card before it
    // forks.
    static std::map<int, fs::path> built;
    if (const auto found = built.find(minutes); found != built.end()) {
        return found->second;
    }
    const fs::path root = zqbench::Work() / ("card-" + std::to_string(minutes));
    const uint32_t blocks = BlocksOfMinutes(minutes);
    // Clusters per take, rounded up: 661500 blocks need 646 clusters, and the last holds 1020
    // blocks followed by 4 blocks of padding.
    const uint32_t clusters = (blocks + kBlocksPerCluster - 1) / kBlocksPerCluster;
    CardBuilder::Song song;
    song.number = 1;
    song.name = "Eight Cells";
    song.dataType = 1;
    song.rateCode = 1;
    // With writeTakeData off, TAKE_DAT.ZQ0 is written by the loop below, one cluster at a time.
    song.writeTakeData = false;
    for (int c = 0; c < kCells; ++c) {
        // The last argument, c * clusters, counts the clusters that the loop below writes before
        // cell c, since each cell writes exactly `clusters` pieces of one cluster each.
        song.events.push_back(
            CardBuilder::MakeEvent(static_cast<uint8_t>(c), 0, 0, blocks, static_cast<uint32_t>(c) * clusters));
    }
    CardBuilder::Card card;
    card.songs = {song};
    if (!CardBuilder::Build(root.string(), card)) {
        std::fprintf(stderr, "cannot build the card in %s\n", root.c_str());
        std::exit(1);
    }
    // The takes are written in cell order, so cell c's take begins after c * clusters clusters, as
    // its event expects.
    std::ofstream out(root / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0", std::ios::binary);
    std::vector<int16_t> samples(kChunkBlocks * 16);
    std::vector<uint8_t> bytes(kChunkBlocks * 2 * kWidth);
    for (int c = 0; c < kCells; ++c) {
        // Each cell gets a fresh encoder and a zero link, so no take carries state over from the
        // previous cell's last block.
        CEncoderState encoder;
        int32_t link = 0;
        for (uint32_t cluster = 0; cluster < clusters; ++cluster) {
            // Cleared each time so that the padding past the end of a short last cluster is zero,
            // not the previous cluster's bytes.
            std::fill(bytes.begin(), bytes.end(), 0);
            const uint32_t first = cluster * kBlocksPerCluster;
            // The number of music blocks in this cluster; the inner min keeps the subtraction from
            // wrapping once first passes blocks. For 4 minutes the last cluster starts at 645 *
            // 1024 = 660480 and gets 661500 - 660480 = 1020 blocks.
            const size_t count = std::min<size_t>(kChunkBlocks, blocks - std::min(blocks, first));
            for (size_t i = 0; i < count * 16; ++i) {
                // Time counts from the start of the take, not the chunk, so the tones join without
                // a jump between clusters.
                const double t = static_cast<double>(uint64_t{first} * 16 + i) / kRate;
                const double v = 0.5 * std::sin(2 * M_PI * (110.0 * (c + 2)) * t) +
                                 0.25 * std::sin(2 * M_PI * (170.0 * (c + 3)) * t);
                samples[i] = static_cast<int16_t>(16000.0 * (0.6 + 0.4 * std::sin(2 * M_PI * 0.3 * t)) * v);
            }
            for (size_t b = 0; b < count; ++b) {
                link = encodeBlock(encoder, samples.data() + b * 16, bytes.data() + b * 2 * kWidth, link, kWidth);
            }
            // The whole cluster is written, padding included, so each cell's take fills exactly
            // `clusters` clusters.
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    built[minutes] = root;
    return root;
}

// The best time seen for each named run, kept across repetitions and read by main() after all
// benchmarks have run.
std::map<std::string, double>& BestSeconds() {
    static std::map<std::string, double> best;
    return best;
}

void Record(const std::string& name, double seconds) {
    auto [it, fresh] = BestSeconds().emplace(name, seconds);
    if (!fresh && seconds < it->second) {
        it->second = seconds;
    }
}

// Wall-clock seconds since start, from the steady clock so that a change of the system time cannot
// skew them.
double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A listener that answers every progress report with true and prints nothing, so the timings cover
// only the backup.
class CQuiet : public ZQBackup::IBackupListener {
public:
    bool Progress(const ZQBackup::CBackupProgress&) override { return true; }
};

void BM_ExportOneAfterAnother(benchmark::State& state) {
    const fs::path card = Card(4);
    const fs::path out = zqbench::Work() / "one-after-another";
    double cpu = 0;
    for (auto _ : state) {
        // Each round starts from an empty output folder, so every export creates its file anew.
        fs::remove_all(out);
        fs::create_directories(out);
        const double cpuStart = zqbench::CpuSeconds(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        // The session is built and the card and song are opened inside the timed span, so their
        // cost is part of each round.
        ZQApp::CCardSession session;
        if (!session.OpenCard(card.string()).Succeeded() || !session.OpenSong(1).Succeeded()) {
            state.SkipWithError("the card does not open");
            return;
        }
        for (int c = 0; c < kCells; ++c) {
            ZQApp::CExportOutput output;
            output.cells = ZQApp::CCellOrPair::Single({c, 0});
            // The names run from take_01_01.wav to take_08_01.wav for cells 0 to 7.
            output.path = (out / ("take_0" + std::to_string(c + 1) + "_01.wav")).string();
            if (!session.Export(output, nullptr).result.Succeeded()) {
                state.SkipWithError("export failed");
                return;
            }
        }
        const double seconds = Since(start);
        // Processor time is summed over the rounds and reported as an average per round, beside
        // the wall time.
        cpu += zqbench::CpuSeconds(RUSAGE_SELF) - cpuStart;
        state.SetIterationTime(seconds);
        Record("export one after another", seconds);
    }
    state.counters["CPU s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    // kIsIterationInvariantRate multiplies this by the rounds and divides by the time; each round
    // handles 661500 * 16 * 8 = 84672000 samples.
    state.counters["Msamples/s"] =
        benchmark::Counter(double(BlocksOfMinutes(4)) * 16 * kCells, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove_all(out);
}

void BM_Backup(benchmark::State& state) {
    const fs::path card = Card(4);
    // The number of workers, 1 or 2 as registered below.
    const unsigned jobs = static_cast<unsigned>(state.range(0));
    const fs::path out = zqbench::Work() / ("backup-" + std::to_string(jobs));
    double cpu = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        ZQBackup::CBackupOptions options;
        options.card = card.string();
        options.folder = out.string();
        options.jobs = jobs;
        CQuiet quiet;
        const double cpuStart = zqbench::CpuSeconds(RUSAGE_SELF);
        const auto start = std::chrono::steady_clock::now();
        const ZQBackup::CBackupSummary summary = ZQBackup::RunBackup(options, quiet);
        const double seconds = Since(start);
        cpu += zqbench::CpuSeconds(RUSAGE_SELF) - cpuStart;
        // Each of the 8 cells must have produced a file, or the time is not that of a full backup.
        if (!summary.Succeeded() || summary.written != kCells) {
            state.SkipWithError("backup failed");
            return;
        }
        state.SetIterationTime(seconds);
        // The names come out as "backup, 1 job" and "backup, 2 jobs"; main() looks up the second
        // by that exact text.
        Record("backup, " + std::to_string(jobs) + " job" + (jobs > 1 ? "s" : ""), seconds);
    }
    state.counters["CPU s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["Msamples/s"] =
        benchmark::Counter(double(BlocksOfMinutes(4)) * 16 * kCells, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove_all(out);
}

// The peak resident memory of a whole backup with two workers, in a process of its own.
void BM_BackupPeakMemory(benchmark::State& state) {
    const int minutes = static_cast<int>(state.range(0));
    const fs::path card = Card(minutes);
    const fs::path out = zqbench::Work() / ("memory-" + std::to_string(minutes));
    long peakKiB = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        const auto start = std::chrono::steady_clock::now();
        // The backup runs in a child process so that its ru_maxrss is its own, not raised by the
        // parent's earlier benchmarks or by its card building.
        const pid_t child = ::fork();
        if (child == 0) {
            ZQBackup::CBackupOptions options;
            options.card = card.string();
            options.folder = out.string();
            options.jobs = 2;
            CQuiet quiet;
            ::_exit(ZQBackup::RunBackup(options, quiet).Succeeded() ? 0 : 1);
        }
        int status = 0;
        rusage usage{};
        // wait4 returns the child's resource use; the round counts only if the child exited
        // normally with status 0.
        if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("backup failed");
            return;
        }
        state.SetIterationTime(Since(start));
        // ru_maxrss is in kibibytes on Linux; the largest value over the rounds is kept, although
        // one round is registered.
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
    }
    state.counters["peak RSS MiB"] = static_cast<double>(peakKiB) / 1024.0;
    fs::remove_all(out);
}

}  // namespace

// Repetitions(3) runs each benchmark three times, and Record keeps the best of them.
BENCHMARK(BM_ExportOneAfterAnother)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Backup)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(3);
// Each peak-memory run is one forked backup with two workers, for songs of 1 and of 4 minutes a
// cell.
BENCHMARK(BM_BackupPeakMemory)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& best = BestSeconds();
    const auto one = best.find("export one after another");
    const auto two = best.find("backup, 2 jobs");
    // The comparison is printed only when both runs took place, since a filter can leave either
    // out; a best of 2.0 s one after another and 1.2 s with two jobs prints 0.60x.
    if (one != best.end() && two != best.end()) {
        std::printf("\nbest of each: export one after another %.3f s, backup with 2 jobs %.3f s: %.2fx the time\n",
                    one->second, two->second, two->second / one->second);
    }
    zqbench::RemoveWork();
    return 0;
}
