// Exports through a session: the plan of output names, one output with its progress,
// a cancel and a failure, a run of several outputs steered by its listener, and runs on
// several threads at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AppCards.h"
#include "app/CardSession.h"
#include "app/ExportPlan.h"
#include "app/OutputNames.h"
#include "convert/ConvertFixture.h"
#include "convert/RegionTracker.h"
#include "support/Files.h"

namespace {

namespace fs = std::filesystem;
using namespace ZQApp;
using ZQLib::ZQ::EWaveFileType;

// Every test starts with song 1 of a freshly built card open in its own session.
class SessionExport : public ::testing::Test {
protected:
    void SetUp() override { cards.Open(session, 1); }

    // What the export of song 1's cell 1/1, 2/1 or pair 1-2/1 holds: from the song's start
    // to the end of the last event, faded at the events' edges.
    std::vector<int16_t> Expected(const CCellOrPair& cells) const {
        // Song 1 runs at 44.1 kHz, so the fade length matches what the export uses for that rate.
        const int32_t fade = ZQLib::ZQ::FadeBlocksForRate(44100);
        const std::vector<int16_t> one = zqtest::Faded(cards.cell1Samples, fade);
        // Cell 2/1's event starts at block 500, so its output begins with 500 blocks of 16 frames
        // of silence (8000 zeros).
        std::vector<int16_t> two(500 * 16, 0);
        const std::vector<int16_t> faded = zqtest::Faded(cards.cell2Samples, fade);
        two.insert(two.end(), faded.begin(), faded.end());
        if (!cells.paired) {
            // Only cells 1/1 and 2/1 are expected here; any other single is treated as 2/1.
            return cells.cell.track == 0 ? one : two;
        }
        std::vector<int16_t> left = one;
        // The pair's output runs to the later event's end at block 3500, so the left channel is
        // padded with zeros to the right channel's length.
        left.resize(two.size(), 0);
        std::vector<int16_t> both;
        // Interleaved frame by frame, left sample then right.
        for (size_t i = 0; i < two.size(); ++i) {
            both.push_back(left[i]);
            both.push_back(two[i]);
        }
        return both;
    }

    apptest::CardFixture cards;
    CCardSession session;
};

// The pair made from {0, 0} is tracks 1-2 in vtrack 1.
const CCellOrPair kCell1 = CCellOrPair::Single({0, 0});
const CCellOrPair kCell2 = CCellOrPair::Single({1, 0});
const CCellOrPair kPair = CCellOrPair::PairOf({0, 0});

TEST_F(SessionExport, ThePlanNamesEachOutputAfterTheOneChosenAndSaysWhatIsThere) {
    // A file already at a planned path, with arbitrary bytes, so the plan can report it as
    // existing.
    zqtest::WriteBytes(cards.out / "take_0708_04.wav", {1, 2, 3});
    const std::vector<CExportOutput> outputs =
        PlanExport({kCell1, CCellOrPair::Single({2, 1}), CCellOrPair::PairOf({7, 3})},
                   (cards.out / "take.wav").string(), EWaveFileType::Aiff);
    ASSERT_EQ(outputs.size(), 3u);
    // Each output is named after the chosen name, with the 1-based track and vtrack in two digits;
    // a pair puts both tracks first ("0708"). The extension stays .wav even for AIFF.
    EXPECT_EQ(outputs[0].path, (cards.out / "take_01_01.wav").string());
    EXPECT_EQ(outputs[1].path, (cards.out / "take_03_02.wav").string());
    EXPECT_EQ(outputs[2].path, (cards.out / "take_0708_04.wav").string());
    // The pair named by cell {7, 3} comes back named by its left cell.
    EXPECT_EQ(outputs[2].cells, CCellOrPair::PairOf({6, 3}));
    for (const CExportOutput& output : outputs) {
        EXPECT_EQ(output.type, EWaveFileType::Aiff);
    }
    EXPECT_FALSE(outputs[0].exists);
    EXPECT_FALSE(outputs[1].exists);
    // Only the file created above exists; the plan reports it and does not remove it.
    EXPECT_TRUE(outputs[2].exists);
}

TEST_F(SessionExport, ACellOrAPairIntoItsFileWithProgress) {
    for (const CCellOrPair& cells : {kCell1, kCell2, kPair}) {
        SCOPED_TRACE(cells.Text());
        // "t.wav" is only the base; each target gets its own name.
        const CExportOutput output = PlanExport({cells}, (cards.out / "t.wav").string(), EWaveFileType::Riff).front();
        zqtest::RecordingProgress progress;
        const CConversionOutcome outcome = session.Export(output, &progress);
        ASSERT_TRUE(outcome.result.Succeeded()) << outcome.result.message << " " << outcome.result.detail.Text();
        EXPECT_FALSE(outcome.cancelled);
        // To the end of the last event of the cells.
        const uint32_t blocks = cells == kCell1 ? 3000 : 3500;
        // 16 frames per block: 3000 blocks give 48000 frames.
        EXPECT_EQ(outcome.frames, blocks * 16);
        EXPECT_EQ(progress.rangeCalls, 1);
        // One range call per output, and one position call per block written.
        EXPECT_EQ(progress.positionCalls, static_cast<int>(blocks));
        const zqtest::WavContent written = zqtest::ReadOurWav(output.path);
        EXPECT_EQ(written.channels, cells.ChannelCount());
        EXPECT_EQ(written.rate, 44100u);
        // Compared sample for sample, interleaved for the pair.
        EXPECT_TRUE(written.samples == Expected(cells));
    }
}

TEST_F(SessionExport, ACancelKeepsAValidFileOfWhatWasWritten) {
    const CExportOutput output = PlanExport({kPair}, (cards.out / "t.wav").string(), EWaveFileType::Riff).front();
    // The test expects this progress object to end the export after 100 blocks.
    zqtest::RecordingProgress progress(100);
    const CConversionOutcome outcome = session.Export(output, &progress);
    EXPECT_TRUE(outcome.result.Succeeded());
    // A cancel is not a failure; the result succeeds and the outcome is marked cancelled.
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.frames, 100u * 16);
    std::vector<int16_t> expected = Expected(kPair);
    // 100 blocks of 16 frames in 2 channels are 3200 samples, the start of the full pair's
    // expected output.
    expected.resize(100 * 16 * 2);
    EXPECT_TRUE(zqtest::ReadOurWav(output.path).samples == expected);
}

TEST_F(SessionExport, AFailureSaysWhatItConcernedAndLeavesNothing) {
    // The "missing" folder is never created, so the output file cannot be opened.
    const CExportOutput output =
        PlanExport({kCell1}, (cards.out / "missing" / "t.wav").string(), EWaveFileType::Riff).front();
    const CConversionOutcome outcome = session.Export(output, nullptr);
    EXPECT_EQ(outcome.result.code, ZQLib::ZQ::WaveWriteError);
    EXPECT_EQ(outcome.result.message, "Failed to write wave file.");
    EXPECT_THAT(outcome.result.detail.Text(), ::testing::HasSubstr("No such file or directory"));
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.frames, 0u);
    // Nothing is left in the output folder after the failure, not even a partial file.
    EXPECT_TRUE(zqtest::ListFolder(cards.out).empty());
}

// What a failure concerns decides what a run of exports goes on with: a cell's output,
// the song's take data, or the card that went away after the song was opened. The code
// alone does not tell: "Can't read card." is said of the song's take data too.
TEST_F(SessionExport, AFailureSaysWhetherTheSongOrTheCardFailsAlike) {
    using ZQLib::ZQ::EFailureScope;
    // Each case has a name, damage applied after the song is open, and the expected code and
    // scope.
    struct ScopeCase {
        const char* name;
        std::function<void(const apptest::CardFixture&)> damage;
        ZQLib::ZQ::EResultCode code;
        EFailureScope scope;
    };
    const std::vector<ScopeCase> cases = {
        {"the output's folder is missing", [](const apptest::CardFixture&) {}, ZQLib::ZQ::WaveWriteError,
         EFailureScope::Operation},
        {"the take data is missing",
         [](const apptest::CardFixture& c) { fs::remove(c.SongFolder(1) / "TAKE_DAT.ZQ0"); }, ZQLib::ZQ::CardReadError,
         EFailureScope::Song},
        {"the take data is a folder",
         [](const apptest::CardFixture& c) {
             fs::remove(c.SongFolder(1) / "TAKE_DAT.ZQ0");
             fs::create_directory(c.SongFolder(1) / "TAKE_DAT.ZQ0");
         },
         ZQLib::ZQ::CardReadError, EFailureScope::Song},
        {"the card went away", [](const apptest::CardFixture& c) { fs::rename(c.card / "Kyntel", c.card / "gone"); },
         ZQLib::ZQ::NotSeriesCard, EFailureScope::Card},
        {"the card's disk information cannot be read",
         [](const apptest::CardFixture& c) {
             const fs::path disk = c.card / "Kyntel" / "Zq0" / "DISKINF2.ZQ0";
             fs::remove(disk);
             fs::create_directory(disk);
         },
         ZQLib::ZQ::CardReadError, EFailureScope::Card},
    };
    for (const ScopeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh card per case keeps one case's damage from reaching the next.
        apptest::CardFixture fresh;
        CCardSession opened;
        fresh.Open(opened, 1);
        // The damage comes after the song is open, so it shows up only when Export reads from the
        // card.
        c.damage(fresh);
        // Only the operation-scope case writes into a folder that does not exist.
        const std::string folder = c.scope == EFailureScope::Operation ? "missing/" : "";
        const CExportOutput output =
            PlanExport({kCell1}, (fresh.out / (folder + "t.wav")).string(), EWaveFileType::Riff).front();
        const CResult result = opened.Export(output, nullptr).result;
        EXPECT_EQ(result.code, c.code) << result.detail.Text();
        EXPECT_EQ(result.scope, c.scope);
        // Card scope concerns the whole song as well; Song scope concerns only the song.
        EXPECT_EQ(result.ConcernsWholeCard(), c.scope == EFailureScope::Card);
        EXPECT_EQ(result.ConcernsWholeSong(), c.scope != EFailureScope::Operation);
    }
}

TEST_F(SessionExport, TheVolumesSelectedCellsAreKept) {
    // An arbitrary selection that the export must leave as it is.
    session.Volume().selectedCells = {5, 9};
    session.Export(PlanExport({kPair}, (cards.out / "t.wav").string(), EWaveFileType::Riff).front(), nullptr);
    EXPECT_EQ(session.Volume().selectedCells, (std::vector<uint8_t>{5, 9}));
}

// A listener that answers from a script and records what it is told.
class ScriptedListener : public IExportListener {
public:
    EStep Begin(const CExportOutput& output) override {
        begun.push_back(output.cells.Text());
        const auto found = steps.find(output.cells.Text());
        // Outputs without a scripted step are written.
        return found == steps.end() ? EStep::Write : found->second;
    }
    ZQLib::ZQ::IProgressUI* Progress(const CExportOutput&) override { return &progress; }
    bool End(const CExportOutput& output, const CConversionOutcome& outcome) override {
        ended.push_back(output.cells.Text());
        EXPECT_TRUE(outcome.result.Succeeded()) << outcome.result.detail.Text();
        // Returning false after the output named stopAfter ends the run; that output is still
        // finished.
        return output.cells.Text() != stopAfter;
    }

    std::map<std::string, EStep> steps;
    std::string stopAfter;
    std::vector<std::string> begun;
    std::vector<std::string> ended;
    zqtest::RecordingProgress progress;
};

TEST_F(SessionExport, ARunWritesSkipsOrStopsAsItsListenerSays) {
    const std::vector<CExportOutput> outputs =
        PlanExport({kCell1, kCell2, kPair}, (cards.out / "take.wav").string(), EWaveFileType::Riff);
    struct Case {
        const char* what;
        std::map<std::string, IExportListener::EStep> steps;
        std::string stopAfter;
        std::vector<std::string> ended;
    };
    // Stop at Begin of 2/1 ends the run before that output, so the pair never begins; Skip passes
    // over 2/1 and goes on to the pair.
    const Case cases[] = {
        {"all written", {}, "", {"1/1", "2/1", "1-2/1"}},
        {"one skipped", {{"2/1", IExportListener::EStep::Skip}}, "", {"1/1", "1-2/1"}},
        {"stopped before the second", {{"2/1", IExportListener::EStep::Stop}}, "", {"1/1"}},
        {"stopped after the second", {}, "2/1", {"1/1", "2/1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The output folder is emptied so that ListFolder sees only this case's files.
        fs::remove_all(cards.out);
        fs::create_directories(cards.out);
        ScriptedListener listener;
        listener.steps = c.steps;
        listener.stopAfter = c.stopAfter;
        RunExport(session, outputs, listener);
        EXPECT_EQ(listener.ended, c.ended);
        // The listener hands every output the same progress object, so the number of range calls
        // counts the outputs written.
        EXPECT_EQ(listener.progress.rangeCalls, static_cast<int>(c.ended.size())) << "each output's own progress";
        std::vector<std::string> files;
        for (const CExportOutput& output : outputs) {
            // Only outputs that reached End have a file; skipped outputs and outputs after a stop
            // leave none.
            if (std::find(c.ended.begin(), c.ended.end(), output.cells.Text()) != c.ended.end()) {
                files.push_back(FileNameOf(output.path));
            }
        }
        // Sorted so the comparison does not depend on the plan's order.
        std::sort(files.begin(), files.end());
        EXPECT_EQ(zqtest::ListFolder(cards.out), files);
    }
}

// Exports share nothing: sessions of their own on threads of their own give what one
// session gives alone.
TEST_F(SessionExport, SessionsOnThreadsOfTheirOwnExportAtOnce) {
    // Cell 1/1 appears twice, so two threads export the same cell into different files.
    const std::vector<CCellOrPair> targets = {kCell1, kCell2, kPair, kCell1};
    std::vector<std::thread> workers;
    // Sized before the threads start, so each thread writes only its own slot and nothing is
    // resized while they run.
    std::vector<CConversionOutcome> outcomes(targets.size());
    std::vector<std::string> paths(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        // Paths are planned on the main thread before any worker starts.
        paths[i] = PlanExport({targets[i]}, (cards.out / ("worker" + std::to_string(i) + ".wav")).string(),
                              EWaveFileType::Riff)
                       .front()
                       .path;
        // The index is captured by value; each thread opens its own session, card and song and has
        // its own progress object.
        workers.emplace_back([&, i] {
            CCardSession own;
            own.OpenCard(cards.card.string());
            own.OpenSong(1);
            zqtest::RecordingProgress progress;
            // Built directly from the planned path, with exists set to false.
            CExportOutput output{targets[i], paths[i], EWaveFileType::Riff, false};
            outcomes[i] = own.Export(output, &progress);
        });
    }
    for (std::thread& worker : workers) {
        // Every thread is joined before its outcome is read.
        worker.join();
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i].Text());
        ASSERT_TRUE(outcomes[i].result.Succeeded()) << outcomes[i].result.detail.Text();
        // Each file must match what a single session alone produces.
        EXPECT_TRUE(zqtest::ReadOurWav(paths[i]).samples == Expected(targets[i]));
    }
}

}  // namespace
