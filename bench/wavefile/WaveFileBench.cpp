// Throughput of ReadSamples and WriteSamples on a one-hour 44.1 kHz mono file (317.5 MB),
// side by side with plain buffered copies of the same bytes: in 64 KiB pieces through
// stdio (Bulk), and in the library's pieces of 16 frames (32 bytes) through a std::fstream
// with the same 64 KiB buffer as the library's stream (BlockSized).
// The files live on the real disk (below /var/tmp, or $ZQ_BENCH_DIR); each output is
// deleted before it is written again, since overwriting an existing file makes some
// file systems flush at close.
//
// Rates are by wall-clock time. *PageCache variants stop the clock before the file is
// closed (the library's Close pushes the data to the device); *ToDevice variants include
// that push on both sides.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/BinaryFileStream.h"
#include "wavefile/IWaveFile.h"

namespace {

using ZQLib::CBinaryFileStream;
using ZQLib::ZQ::CChannelBlock;
using ZQLib::ZQ::CChannelBlockList;
using ZQLib::ZQ::CreateWaveFile;
using ZQLib::ZQ::CWaveFileInfo;
using ZQLib::ZQ::EWaveFileType;
using ZQLib::ZQ::IWaveFile;
namespace fs = std::filesystem;

constexpr uint32_t kRate = 44100;
// One hour of mono frames: 44100 × 3600 = 158,760,000.
constexpr uint64_t kFrames = uint64_t{kRate} * 3600;
// With 16 frames a block this divides exactly, 9,922,500 blocks, so every benchmark moves whole
// blocks and no partial last block is needed.
constexpr uint64_t kBlocks = kFrames / CChannelBlock::kFrameCount;
// Two bytes per 16-bit mono frame: 317,520,000 bytes of samples only; every rate is reported on
// this count, not on the header.
constexpr uint64_t kSampleBytes = kFrames * 2;
// A power of two, 64 KiB: the piece size of the stdio copies and the size of the std::fstream
// buffers.
constexpr size_t kCopyChunk = 64 * 1024;

// A folder on the real disk for the run, removed at the end.
class BenchFolder {
public:
    // mkdtemp fills in the six X's in place, hence the writable std::string; without a folder
    // nothing can run, so the process exits.
    BenchFolder() {
        const char* base = std::getenv("ZQ_BENCH_DIR");
        std::string pattern = std::string(base != nullptr ? base : "/var/tmp") + "/zq-wavefile-bench-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = pattern;
    }
    // Runs when main returns, since the one instance lives in main; errors are ignored so removal
    // cannot throw.
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Set in main before any benchmark runs; InputFile and OutputFile dereference it, so they cannot
// be used earlier.
BenchFolder* folder = nullptr;

fs::path InputFile() { return folder->path() / "input.wav"; }
fs::path OutputFile() { return folder->path() / "output.wav"; }

// Each sample is its index in the file, block × 16 + i, cut to 16 bits, so values wrap every 4096
// blocks: block 2048, frame 0, is 32768, stored as -32768.
void Fill(CChannelBlock& block, uint64_t blockNumber) {
    for (size_t i = 0; i < CChannelBlock::kFrameCount; ++i) {
        block.samples[i] = static_cast<int16_t>(blockNumber * 16 + i);
    }
}

// Writes the one-hour input once, the way an export does.
bool WriteInput() {
    {
        // The writer lives in its own scope so it is closed and destroyed before the second pass
        // opens the same file for the header.
        std::unique_ptr<IWaveFile> file = CreateWaveFile(EWaveFileType::Riff);
        if (!file->Open(InputFile().string(), CBinaryFileStream::ModeCreate) || !file->SeekToData(0)) {
            return false;
        }
        CChannelBlock block;
        CChannelBlockList list = {&block};
        for (uint64_t b = 0; b < kBlocks; ++b) {
            Fill(block, b);
            if (!file->WriteSamples(&list)) {
                return false;
            }
        }
        if (!file->Close()) {
            return false;
        }
    }
    // The header pass describes the samples now in the file; 158,760,000 frames fits the 32-bit
    // frame count.
    CWaveFileInfo info(InputFile().string(), EWaveFileType::Riff);
    info.channels = 1;
    info.sampleRate = kRate;
    info.frameCount = static_cast<uint32_t>(kFrames);
    std::unique_ptr<IWaveFile> header = CreateWaveFile(EWaveFileType::Riff);
    return header->Open(InputFile().string(), CBinaryFileStream::ModeUpdate) && header->WriteHeader(&info) &&
           header->Close();
}

void BM_ReadSamples(benchmark::State& state) {
    CChannelBlock block;
    CChannelBlockList list = {&block};
    for (auto _ : state) {
        std::unique_ptr<IWaveFile> file = CreateWaveFile(EWaveFileType::Riff);
        // Each iteration opens the file afresh and reads it from the first sample to the last.
        if (!file->Open(InputFile().string(), CBinaryFileStream::ModeRead) || !file->SeekToData(0)) {
            state.SkipWithError("cannot open the input");
            return;
        }
        int64_t sink = 0;
        for (uint64_t b = 0; b < kBlocks; ++b) {
            if (!file->ReadSamples(&list, CChannelBlock::kFrameCount)) {
                state.SkipWithError("read failed");
                return;
            }
            // b & 15 cycles through the frames of a block; summing into sink and passing it to
            // DoNotOptimize keeps the reads from being dropped.
            sink += block.samples[b & 15];
        }
        benchmark::DoNotOptimize(sink);
        file->Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleBytes));
}

void BM_PlainBufferedRead(benchmark::State& state) {
    std::vector<unsigned char> buffer(kCopyChunk);
    for (auto _ : state) {
        std::FILE* in = std::fopen(InputFile().c_str(), "rb");
        // The plain copies skip the first 46 bytes and move exactly kSampleBytes after them, the
        // same byte count the library reads.
        if (in == nullptr || std::fseek(in, 46, SEEK_SET) != 0) {
            state.SkipWithError("cannot open the input");
            return;
        }
        int64_t sink = 0;
        for (uint64_t done = 0; done < kSampleBytes;) {
            // The last piece is short: 4844 full pieces make 317,456,384 bytes, leaving 63,616.
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, kSampleBytes - done));
            if (std::fread(buffer.data(), 1, want, in) != want) {
                state.SkipWithError("read failed");
                std::fclose(in);
                return;
            }
            sink += buffer[done & (kCopyChunk - 1)];
            done += want;
        }
        benchmark::DoNotOptimize(sink);
        std::fclose(in);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleBytes));
}

void BM_PlainBlockSizedRead(benchmark::State& state) {
    // Static, so the 64 KiB buffer outlives every stream using it; it is installed before open,
    // before any input or output on the stream.
    static char streamBuffer[kCopyChunk];
    char piece[CChannelBlock::kFrameCount * 2];
    for (auto _ : state) {
        std::fstream in;
        in.rdbuf()->pubsetbuf(streamBuffer, sizeof(streamBuffer));
        in.open(InputFile(), std::ios::in | std::ios::binary);
        in.seekg(46);
        int64_t sink = 0;
        for (uint64_t b = 0; b < kBlocks; ++b) {
            if (!in.read(piece, sizeof(piece))) {
                state.SkipWithError("read failed");
                return;
            }
            sink += piece[b & 15];
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleBytes));
}

// Between iterations: the last output deleted and everything written so far on the
// device, so that no iteration pays for the writeback of the one before.
void StartWithoutOutput(benchmark::State& state) {
    // Deleting and syncing happen outside the clock; only the write that follows is timed.
    state.PauseTiming();
    fs::remove(OutputFile());
    ::sync();
    state.ResumeTiming();
}

// toDevice false stops the clock around Close, so only writing into the page cache is timed; true
// keeps Close, which pushes the data to the device, inside it.
template <bool toDevice>
void BM_WriteSamples(benchmark::State& state) {
    CChannelBlock block;
    // Filled once; only the first sample changes per block, so the loop does little besides the
    // library's writing.
    Fill(block, 1);
    CChannelBlockList list = {&block};
    for (auto _ : state) {
        StartWithoutOutput(state);
        std::unique_ptr<IWaveFile> file = CreateWaveFile(EWaveFileType::Riff);
        if (!file->Open(OutputFile().string(), CBinaryFileStream::ModeCreate) || !file->SeekToData(0)) {
            state.SkipWithError("cannot create the output");
            return;
        }
        for (uint64_t b = 0; b < kBlocks; ++b) {
            block.samples[0] = static_cast<int16_t>(b);
            if (!file->WriteSamples(&list)) {
                state.SkipWithError("write failed");
                return;
            }
        }
        if (!toDevice) {
            state.PauseTiming();
        }
        if (!file->Close()) {
            state.SkipWithError("close failed");
            return;
        }
        if (!toDevice) {
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleBytes));
}

template <bool toDevice>
void BM_PlainBufferedWrite(benchmark::State& state) {
    // Each chunk's first byte becomes its index, done >> 16, since every full chunk is 64 KiB; the
    // rest stays 0x5A.
    std::vector<unsigned char> buffer(kCopyChunk, 0x5A);
    for (auto _ : state) {
        StartWithoutOutput(state);
        std::FILE* out = std::fopen(OutputFile().c_str(), "wb");
        // The first write lands at byte 46 of the new, empty file, leaving the bytes before it
        // zero.
        if (out == nullptr || std::fseek(out, 46, SEEK_SET) != 0) {
            state.SkipWithError("cannot create the output");
            return;
        }
        for (uint64_t done = 0; done < kSampleBytes;) {
            const size_t size = static_cast<size_t>(std::min<uint64_t>(kCopyChunk, kSampleBytes - done));
            buffer[0] = static_cast<unsigned char>(done >> 16);
            if (std::fwrite(buffer.data(), 1, size, out) != size) {
                state.SkipWithError("write failed");
                std::fclose(out);
                return;
            }
            done += size;
        }
        if (!toDevice) {
            state.PauseTiming();
        }
        // fflush hands stdio's buffer to the kernel and fsync waits until the file is on the
        // device, as the library's Close pushes its data; this is timed only when toDevice is
        // true.
        std::fflush(out);
        ::fsync(::fileno(out));
        std::fclose(out);
        if (!toDevice) {
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleBytes));
}

// Registered only as a page-cache variant: close flushes the stream buffer into the kernel without
// an fsync, and it always runs outside the clock.
void BM_PlainBlockSizedWrite(benchmark::State& state) {
    static char streamBuffer[kCopyChunk];
    char piece[CChannelBlock::kFrameCount * 2] = {};
    for (auto _ : state) {
        StartWithoutOutput(state);
        std::fstream out;
        out.rdbuf()->pubsetbuf(streamBuffer, sizeof(streamBuffer));
        out.open(OutputFile(), std::ios::out | std::ios::trunc | std::ios::binary);
        out.seekp(46);
        for (uint64_t b = 0; b < kBlocks; ++b) {
            piece[0] = static_cast<char>(b);
            if (!out.write(piece, sizeof(piece))) {
                state.SkipWithError("write failed");
                return;
            }
        }
        state.PauseTiming();
        out.close();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSampleBytes));
}

void ReadBenchmark(benchmark::internal::Benchmark* benchmark) {
    // Reads are timed by the wall clock for at least two seconds in all, as many passes over the
    // 317.5 MB as fit.
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
}
void WriteBenchmark(benchmark::internal::Benchmark* benchmark) {
    // Writes run exactly five iterations by the wall clock, each writing the whole 317.5 MB once.
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
}

BENCHMARK(BM_PlainBufferedRead)->Name("Read/PlainBulk")->Apply(ReadBenchmark);
BENCHMARK(BM_PlainBlockSizedRead)->Name("Read/PlainBlockSized")->Apply(ReadBenchmark);
BENCHMARK(BM_ReadSamples)->Name("Read/ReadSamples")->Apply(ReadBenchmark);
BENCHMARK(BM_PlainBufferedWrite<false>)->Name("WritePageCache/PlainBulk")->Apply(WriteBenchmark);
BENCHMARK(BM_PlainBlockSizedWrite)->Name("WritePageCache/PlainBlockSized")->Apply(WriteBenchmark);
BENCHMARK(BM_WriteSamples<false>)->Name("WritePageCache/WriteSamples")->Apply(WriteBenchmark);
BENCHMARK(BM_PlainBufferedWrite<true>)->Name("WriteToDevice/PlainBulk")->Apply(WriteBenchmark);
BENCHMARK(BM_WriteSamples<true>)->Name("WriteToDevice/WriteSamples")->Apply(WriteBenchmark);

}  // namespace

int main(int argc, char** argv) {
    // Flags are parsed first; the folder and the input exist before any benchmark runs, and the
    // folder is removed when bench goes out of scope, on either return.
    benchmark::Initialize(&argc, argv);
    BenchFolder bench;
    folder = &bench;
    // Writing the input is not timed; if it fails, no benchmark runs.
    if (!WriteInput()) {
        std::fprintf(stderr, "cannot write the one-hour input file in %s\n", bench.path().c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
