// Export and import of one hour of 44.1 kHz audio a track, each set beside its floor:
// the pure codec time plus a plain copy of the bytes the operation writes.
//
// Times are the process's CPU time (user and system): the program is single-threaded,
// and CPU time does not count what other processes on the machine take.
//
// The files live in /dev/shm when it exists: there the flush to the device that every
// close does costs nothing, so the figures show the program's own cost, not the disk's.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cardfs/CardBuilder.h"
#include "cardfs/CardPath.h"
#include "cardfs/CardVolume.h"
#include "codec/BlockDecoder.h"
#include "codec/BlockEncoder.h"

namespace fs = std::filesystem;
using namespace ZQLib::ZQ;

namespace {

constexpr uint32_t kRate = 44100;
// That is 9922500 blocks of 16 samples; at width 8 it makes 158760000 bytes of take data.
constexpr uint64_t kBlocks = uint64_t{3600} * kRate / 16;  // one hour
constexpr int kWidth = 8;                                  // "MT1": 1024 blocks fill a cluster exactly
// Blocks synthesised and encoded per pass; an hour takes 9690 chunks, and the last holds 964
// blocks.
constexpr size_t kChunkBlocks = 1024;

fs::path WorkFolder() {
    // The process id keeps runs going at the same time from sharing a folder.
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return base / ("zq-convert-bench-" + std::to_string(::getpid()));
}

const fs::path& Work() {
    static const fs::path folder = WorkFolder();
    return folder;
}
fs::path Card() { return Work() / "card"; }
fs::path TakeDataPath() { return Card() / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0"; }
fs::path EventTablePath() { return Card() / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_EVT.ZQ0"; }

// A music-like block of samples: a few tones under a slow envelope.
void Synthesize(uint64_t firstBlock, size_t blocks, std::vector<int16_t>& samples) {
    samples.resize(blocks * 16);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Time comes from the absolute block index, in 64 bits, so chunks synthesised separately
        // join into one continuous signal.
        const double t = static_cast<double>(firstBlock * 16 + i) / kRate;
        const double v = 0.5 * std::sin(2 * M_PI * 220 * t) + 0.3 * std::sin(2 * M_PI * 331 * t) +
                         0.15 * std::sin(2 * M_PI * 1320 * t);
        // The tones sum to at most 0.95 and the envelope to at most 1.0, so samples stay within
        // 18000 * 0.95 = 17100 and the cast cannot wrap.
        samples[i] = static_cast<int16_t>(18000.0 * (0.6 + 0.4 * std::sin(2 * M_PI * 0.5 * t)) * v);
    }
}

// Best wall time of each benchmark, for the ratios printed at the end.
std::map<std::string, double>& BestSeconds() {
    static std::map<std::string, double> best;
    return best;
}

// Inserts the first time for a name and afterwards keeps the lower of the two.
void Record(const std::string& name, double seconds) {
    auto [it, fresh] = BestSeconds().emplace(name, seconds);
    if (!fresh && seconds < it->second)
        it->second = seconds;
}

double CpuSeconds() {
    timespec now{};
    // The process CPU clock counts the user and system time of every thread of this process, and
    // nothing of other processes.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long MaxRssKiB() {
    rusage usage{};
    // ru_maxrss is the peak so far, not the current size. The difference of two readings is
    // therefore the rise of the peak, which is 0 when a run stays under an earlier high.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One song with a one-hour take in cell 0 (track 1) and cell 8 (track 2), V-track 1.
// The take data is encoded and written a chunk at a time, never held whole.
void BuildCard() {
    // Clears whatever a previous build left in the folder.
    fs::remove_all(Work());
    CardBuilder::Song song;
    song.number = 1;
    song.name = "ONE HOUR";
    song.dataType = 1;
    song.rateCode = 1;
    // Build does not write the take data; the loop below writes it to TakeDataPath() after Build
    // has returned.
    song.writeTakeData = false;
    CardBuilder::Event event;
    event.length = static_cast<uint32_t>(kBlocks);
    song.events = {event};
    // The second event copies the first, length included, with only the track changed.
    event.track = 1;
    song.events.push_back(event);
    CardBuilder::Card card;
    card.songs = {song};
    if (!CardBuilder::Build(Card().string(), card)) {
        std::fprintf(stderr, "cannot build the card in %s\n", Work().c_str());
        std::exit(1);
    }
    std::ofstream out(TakeDataPath(), std::ios::binary);
    CEncoderState encoder;
    int32_t link = 0;
    std::vector<int16_t> samples;
    std::vector<uint8_t> blocks(kChunkBlocks * 2 * kWidth);
    // One encoder and one link run across the whole hour, chunk by chunk, so the take is a single
    // continuous stream.
    for (uint64_t first = 0; first < kBlocks; first += kChunkBlocks) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kChunkBlocks, kBlocks - first));
        Synthesize(first, count, samples);
        // Zeroed so that the 60 unused blocks of the last chunk, which holds 964, are written as
        // zeros; the file ends 960 bytes past the take's 158760000.
        std::fill(blocks.begin(), blocks.end(), 0);
        for (size_t b = 0; b < count; ++b) {
            link = encodeBlock(encoder, samples.data() + b * 16, blocks.data() + b * 2 * kWidth, link, kWidth);
        }
        out.write(reinterpret_cast<const char*>(blocks.data()), static_cast<std::streamsize>(blocks.size()));
    }
}

// A one-hour mono RIFF WAVE file to import.
void WriteImportSource(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    // Data bytes: 16 samples of 2 bytes a block, so 9922500 * 32 = 317520000.
    const uint32_t data = static_cast<uint32_t>(kBlocks * 32);
    // Writes the lowest n bytes of v, least significant first: put(16, 2) writes 0x10 and then
    // 0x00.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.put(static_cast<char>(v >> (8 * i)));
    };
    out.write("RIFF", 4);
    // The RIFF size counts what follows its own field: the 36 remaining header bytes plus the
    // data.
    put(36 + data, 4);
    out.write("WAVEfmt ", 8);
    put(16, 4);
    // Format 1 (PCM), one channel, then the rate, the byte rate 44100 * 2 = 88200, a block align
    // of 2 and 16 bits.
    put(1, 2);
    put(1, 2);
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    out.write("data", 4);
    put(data, 4);
    std::vector<int16_t> samples;
    for (uint64_t first = 0; first < kBlocks; first += kChunkBlocks) {
        Synthesize(first, static_cast<size_t>(std::min<uint64_t>(kChunkBlocks, kBlocks - first)), samples);
        // Written chunk by chunk, so the hour is never held in memory at once.
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    }
}

CCardVolume& Volume() {
    static CCardVolume volume;
    // The lambda runs only on the first call, so the card is built and loaded once per process;
    // every later call only checks the result.
    static bool ready = [] {
        BuildCard();
        volume.drive = Card().string();
        volume.dataDirectory = std::string(kDataDirectory);
        return volume.LoadCard() && volume.LoadSong(1);
    }();
    // A failed load ends the process, since no benchmark here can run without the card.
    if (!ready) {
        std::fprintf(stderr, "cannot load the benchmark card\n");
        std::exit(1);
    }
    return volume;
}

void Export(benchmark::State& state, bool stereo) {
    CCardVolume& volume = Volume();
    const fs::path out = Work() / "export.wav";
    const long rssBefore = MaxRssKiB();
    for (auto _ : state) {
        fs::remove(out);  // a fresh file each time, as a user's export writes one
        const double start = CpuSeconds();
        // Stereo exports cells 0 and 8, the two tracks' takes, and mono exports only cell 0.
        volume.selectedCells = stereo ? std::vector<uint8_t>{0, 8} : std::vector<uint8_t>{0};
        volume.PrepareExport(0, 8, stereo);
        // A new wave file object each round, pointing at the path just removed.
        volume.waveFile = std::make_unique<CWaveFileInfo>(out.string(), EWaveFileType::Riff);
        if (!volume.Export(0, 8, stereo))
            state.SkipWithError("export failed");
        const double seconds = CpuSeconds() - start;
        state.SetIterationTime(seconds);
        Record(stereo ? "export stereo" : "export mono", seconds);
    }
    // Samples per round: 158760000 for mono and twice that for stereo.
    state.counters["Msamples/s"] = benchmark::Counter(static_cast<double>(kBlocks * 16 * (stereo ? 2 : 1)),
                                                      benchmark::Counter::kIsIterationInvariantRate);
    // The rise in the process's peak memory across these runs; it stays small if the export
    // streams the hour instead of holding it.
    state.counters["rss growth MiB"] = static_cast<double>(MaxRssKiB() - rssBefore) / 1024.0;
    fs::remove(out);
}
void BM_ExportMono(benchmark::State& state) { Export(state, false); }
void BM_ExportStereo(benchmark::State& state) { Export(state, true); }

void BM_ImportMono(benchmark::State& state) {
    CCardVolume& volume = Volume();
    const fs::path source = Work() / "import.wav";
    WriteImportSource(source);
    // The take data length and the event table are saved before the loop, so that each round can
    // be undone.
    const uint64_t takeDataLength = fs::file_size(TakeDataPath());
    const fs::path tableCopy = Work() / "TAKE_EVT.copy";
    fs::copy_file(EventTablePath(), tableCopy, fs::copy_options::overwrite_existing);
    const long rssBefore = MaxRssKiB();
    for (auto _ : state) {
        const double start = CpuSeconds();
        // Cell 16, which no event on the card uses, receives the import.
        volume.selectedCells = {16};
        if (!volume.LoadImportFile(source.string()))
            state.SkipWithError("cannot read the source");
        volume.PrepareImport();
        if (!volume.Import())
            state.SkipWithError("import failed");
        const double seconds = CpuSeconds() - start;
        state.SetIterationTime(seconds);
        Record("import mono", seconds);
        // Put the card back for the next round.
        fs::resize_file(TakeDataPath(), takeDataLength);
        fs::copy_file(tableCopy, EventTablePath(), fs::copy_options::overwrite_existing);
        volume.LoadSong(1);
    }
    state.counters["Msamples/s"] =
        benchmark::Counter(static_cast<double>(kBlocks * 16), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss growth MiB"] = static_cast<double>(MaxRssKiB() - rssBefore) / 1024.0;
    fs::remove(source);
}

// The floors: the codec alone over the whole take, and a plain copy of the bytes.
std::vector<uint8_t>& CompressedTake() {
    // Read into memory once, so the decode floor pays for no file reading. Only the take's bytes
    // are read, not the padding past them.
    static std::vector<uint8_t> take = [] {
        std::vector<uint8_t> bytes(kBlocks * 2 * kWidth);
        std::ifstream in(TakeDataPath(), std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }();
    return take;
}

void BM_DecodeOnly(benchmark::State& state) {
    // Called for the card it builds, whose take data CompressedTake reads.
    Volume();
    const std::vector<uint8_t>& take = CompressedTake();
    // Room for one block of output, overwritten for each block; DoNotOptimize keeps every decode.
    int16_t samples[16];
    for (auto _ : state) {
        const double start = CpuSeconds();
        CDecoderState decoder;
        int32_t link = 0;
        for (uint64_t b = 0; b < kBlocks; ++b) {
            link = decodeBlock(decoder, take.data() + b * 2 * kWidth, samples, link, kWidth);
            benchmark::DoNotOptimize(samples);
        }
        const double seconds = CpuSeconds() - start;
        state.SetIterationTime(seconds);
        Record("decode", seconds);
    }
}

void BM_EncodeOnly(benchmark::State& state) {
    std::vector<int16_t> signal;
    // The hour is synthesised before the loop, so only encoding is timed.
    Synthesize(0, static_cast<size_t>(kBlocks), signal);
    uint8_t block[16];
    for (auto _ : state) {
        const double start = CpuSeconds();
        CEncoderState encoder;
        int32_t link = 0;
        for (uint64_t b = 0; b < kBlocks; ++b) {
            link = encodeBlock(encoder, signal.data() + b * 16, block, link, kWidth);
            benchmark::DoNotOptimize(block);
        }
        const double seconds = CpuSeconds() - start;
        state.SetIterationTime(seconds);
        Record("encode", seconds);
    }
}

// Writes `bytes` bytes to a fresh file in 64 KiB pieces and closes it.
void Copy(benchmark::State& state, uint64_t bytes, const std::string& name) {
    // Called so that the card, and with it the work folder, exists before the copy is written.
    Volume();
    const fs::path out = Work() / "copy.bin";
    const std::vector<char> piece(1 << 16, 'z');
    for (auto _ : state) {
        fs::remove(out);
        const double start = CpuSeconds();
        {
            // The stream closes at the end of this scope, inside the timed span, so the close is
            // counted as it would be for an export.
            std::ofstream file(out, std::ios::binary);
            // Full 64 KiB pieces and a shorter last one: 317520046 bytes make 4844 full pieces and
            // 63662 bytes.
            for (uint64_t done = 0; done < bytes; done += piece.size()) {
                file.write(piece.data(), static_cast<std::streamsize>(std::min<uint64_t>(piece.size(), bytes - done)));
            }
        }
        const double seconds = CpuSeconds() - start;
        state.SetIterationTime(seconds);
        Record(name, seconds);
    }
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    fs::remove(out);
}
void BM_CopyMonoOutput(benchmark::State& state) { Copy(state, kBlocks * 32 + 46, "copy mono"); }
void BM_CopyStereoOutput(benchmark::State& state) { Copy(state, kBlocks * 64 + 46, "copy stereo"); }
// The compressed size is what importing an hour appends to the take data: 9922500 * 16 = 158760000
// bytes.
void BM_CopyCompressed(benchmark::State& state) { Copy(state, kBlocks * 2 * kWidth, "copy compressed"); }

}  // namespace

BENCHMARK(BM_ExportMono)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportStereo)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportMono)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOnly)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOnly)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyMonoOutput)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyStereoOutput)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyCompressed)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto& t = BestSeconds();
    // Prints a run beside the sum of its floor parts and skips any line whose runs were filtered
    // out. For example, export mono at 1.20 s against decode at 0.80 s and copy mono at 0.10 s
    // prints a floor of 0.900 and a ratio of 1.33.
    auto ratio = [&](const char* what, const std::vector<std::string>& floor) {
        double floorSeconds = 0;
        for (const std::string& part : floor) {
            if (!t.count(part))
                return;
            floorSeconds += t.at(part);
        }
        if (!t.count(what))
            return;
        std::printf("%-14s %8.3f s   floor %8.3f s   ratio %.2f\n", what, t.at(what), floorSeconds,
                    t.at(what) / floorSeconds);
    };
    // The parent of the work folder is /dev/shm or the temporary directory.
    std::printf("\nOne hour of 44.1 kHz audio a track, files in %s (best of 3):\n", Work().parent_path().c_str());
    ratio("export mono", {"decode", "copy mono"});
    // Stereo decodes two tracks, so decode counts twice.
    ratio("export stereo", {"decode", "decode", "copy stereo"});
    ratio("import mono", {"encode", "copy compressed"});
    // The error code keeps a failed removal from throwing as the program ends.
    std::error_code ignored;
    fs::remove_all(Work(), ignored);
    return 0;
}
