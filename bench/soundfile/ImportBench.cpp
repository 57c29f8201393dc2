// Ten minutes of 48 kHz 24-bit stereo into a stereo pair of a 44.1 kHz song, two ways:
// - converted and imported in one pass, as both programs do it: the file read block by
//   block through the sound file source (libsoxr very high quality, TPDF dither) straight
//   into the encoder and the card;
// - converted by sox first (`sox in.wav -b 16 out.wav rate -v 44100 dither`, the same
//   quality), then the 16-bit file imported, as a user without this program would.
//
// Times are processor time (user and system): the import's is this process's, sox's is
// the child's. The card and the files live in /dev/shm when it exists, so that no disk is
// timed; each run imports into a new card. Beside the times: how much the process's peak
// memory grew, which shows that the import streams (ten minutes of the file's samples
// would be 330 MiB as floats).

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSignal.h"
#include "app/CardSession.h"
#include "cardfs/CardBuilder.h"
#include "soundfile/SoundImport.h"

namespace fs = std::filesystem;

namespace {

using namespace zqbench;

// Music-like content: a few tones and some noise, well below full scale.
const fs::path& Input() {
    static const fs::path path = MakeTestSignal("mix-48k-24bit.wav", 48000, 24);
    return path;
}

// A new card of one empty 44.1 kHz eight-track song, 8 bits per sample.
fs::path NewCard() {
    const fs::path card = Work() / "card";
    fs::remove_all(card);
    ZQLib::ZQ::CardBuilder::Card description;
    description.songs = {ZQLib::ZQ::CardBuilder::Song{}};
    return ZQLib::ZQ::CardBuilder::Build(card.string(), description) ? card : fs::path();
}

// Converts without asking: the benchmark stands for a user who agreed.
class Agree : public ZQApp::IImportQuestions {
public:
    bool ConfirmConversion(const std::string&) override { return true; }
    std::optional<ZQApp::CChannelChoice> ChooseChannels(const ZQApp::CChannelQuestion&) override {
        return std::nullopt;
    }
};

// Imports `file` into tracks 1-2 of a new card; the processor time it took, or a
// negative number with the failure in `failure`.
double TimedImport(const fs::path& file, std::string& failure) {
    const fs::path card = NewCard();
    ZQApp::CCardSession session;
    if (card.empty() || !session.OpenCard(card.string()).Succeeded() || !session.OpenSong(1).Succeeded()) {
        failure = "the card cannot be made";
        return -1;
    }
    ZQApp::CSoundImportRequest request;
    request.import = ZQApp::CImportRequest{file.string(), ZQApp::CCellOrPair::PairOf({0, 0})};
    Agree agree;
    const double start = CpuSeconds(RUSAGE_SELF);
    const ZQApp::CSoundImportOutcome outcome = ZQApp::ImportSoundFile(session, request, agree, nullptr);
    const double seconds = CpuSeconds(RUSAGE_SELF) - start;
    if (!outcome.conversion.result.Succeeded()) {
        failure = outcome.conversion.result.message + " " + outcome.conversion.result.detail.Text();
        return -1;
    }
    return seconds;
}

void BM_ConvertAndImportInOnePass(benchmark::State& state) {
    const fs::path& input = Input();
    const long rssBefore = MaxRssKiB();
    for (auto _ : state) {
        std::string failure;
        const double seconds = TimedImport(input, failure);
        if (seconds < 0) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["x realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rss growth MiB"] = static_cast<double>(MaxRssKiB() - rssBefore) / 1024.0;
}

void BM_SoxThenImportOf16Bit(benchmark::State& state) {
    const fs::path& input = Input();
    const fs::path converted = Work() / "sox-44k-16bit.wav";
    double soxSeconds = 0;
    double importSeconds = 0;
    for (auto _ : state) {
        fs::remove(converted);
        const double start = CpuSeconds(RUSAGE_CHILDREN);
        if (!RunProgram({"sox", input.string(), "-b", "16", converted.string(), "rate", "-v", "44100", "dither"})) {
            state.SkipWithError("sox failed");
            return;
        }
        const double sox = CpuSeconds(RUSAGE_CHILDREN) - start;
        std::string failure;
        const double import = TimedImport(converted, failure);
        if (import < 0) {
            state.SkipWithError(failure.c_str());
            return;
        }
        soxSeconds += sox;
        importSeconds += import;
        state.SetIterationTime(sox + import);
    }
    fs::remove(converted);
    state.counters["x realtime"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["sox s"] = benchmark::Counter(soxSeconds, benchmark::Counter::kAvgIterations);
    state.counters["import s"] = benchmark::Counter(importSeconds, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ConvertAndImportInOnePass)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoxThenImportOf16Bit)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RemoveWork();
    return 0;
}
