// An import killed at every single write, flush, truncation, rename and removal it
// makes, and an import whose every flush fails in turn: zqcard under the fault library,
// on real cards in real folders. After a crash, opening the song again must leave it
// byte for byte as it was before the import, or as a completed import leaves it; a
// failed flush must fail the import and leave the song as it was.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "FaultRun.h"
#include "TestCards.h"
#include "cardfs/CardBuilder.h"
#include "cardfs/TakeDataFile.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
namespace CB = ZQLib::ZQ::CardBuilder;
using faulttest::CCall;
using faulttest::IsFlush;
using faulttest::NameOf;
using faulttest::ReadTrace;
using ::testing::HasSubstr;

namespace {

// A card to import into, and where the import goes.
struct CScenario {
    const char* name;
    void (*build)(const fs::path& card);
    uint16_t channels;
    const char* cell;
    uint64_t takeDataBefore;  // clusters of the take data file before the import
};

// The test card: the stereo pair 3-4/2 holds a take that the import replaces.
void BuildTakes(const fs::path& card) { clitest::BuildTestCard(card); }

// A song that has never been recorded: no take data file yet.
void BuildEmptySong(const fs::path& card) {
    CB::Song song;
    song.number = 1;
    song.writeTakeData = false;
    CB::Card description;
    description.songs = {song};
    std::string error;
    if (!CB::Build(card.string(), description, &error)) {
        throw std::runtime_error(error);
    }
}

void PrintTo(const CScenario& scenario, std::ostream* out) { *out << scenario.name; }

const CScenario kScenarios[] = {
    {"StereoPairOverTakes", BuildTakes, 2, "3-4/2", 4 * 4},
    {"MonoIntoASongWithoutTakeData", BuildEmptySong, 1, "2/1", 0},
};

// Just over one second at 44.1 kHz: three clusters a cell.
constexpr uint32_t kFrames = 44100 + 5;
constexpr uint64_t kClustersPerCell = 3;

class CrashTest : public ::testing::TestWithParam<CScenario> {
protected:
    void SetUp() override {
        GetParam().build(pristine);
        std::vector<int16_t> samples;
        const std::vector<int16_t> left = zqtest::Tones(kFrames / 16 + 1, 5);
        const std::vector<int16_t> right = zqtest::Tones(kFrames / 16 + 1, 6);
        for (uint32_t i = 0; i < kFrames; ++i) {
            samples.push_back(left[i]);
            if (GetParam().channels == 2) {
                samples.push_back(right[i]);
            }
        }
        zqtest::WriteWav(wav, GetParam().channels, 44100, samples);

        FreshCard();
        before = zqtest::SnapshotTree(card);
        const clitest::CRunResult reference = Import({"ZQ_FAULT_TRACE=" + tracePath.string()});
        ASSERT_EQ(reference.status, 0) << reference.err;
        after = zqtest::SnapshotTree(card);
        trace = ReadTrace(tracePath);
        ASSERT_GT(trace.size(), 8u);
        // The take data file is exactly as long as its takes need.
        const uint64_t runs = GetParam().channels;
        ASSERT_EQ(fs::file_size(TakeData()),
                  (GetParam().takeDataBefore + runs * kClustersPerCell) * ZQLib::ZQ::TakeEventFile::kMinClusterSize);
        ASSERT_EQ(JournalFiles(), 0u);
    }

    // The card as it was built, and no journal.
    void FreshCard() {
        fs::remove_all(card);
        fs::remove_all(state);
        fs::copy(pristine, card, fs::copy_options::recursive);
    }

    std::vector<std::string> Environment(std::vector<std::string> faults) const {
        return faulttest::FaultEnvironment(std::move(faults), dir.path(), state);
    }

    clitest::CRunResult Import(const std::vector<std::string>& faults) const {
        return clitest::RunZqcard({"import", card.string(), "1", wav.string(), GetParam().cell, "--quiet"}, {},
                                  Environment(faults));
    }

    // Opens the song as any later command does, without faults: this recovers.
    clitest::CRunResult Open(const std::vector<std::string>& faults = {}) const {
        if (faults.empty()) {
            return clitest::RunZqcard({"show", card.string(), "1"}, {}, {"XDG_STATE_HOME=" + state.string()});
        }
        return clitest::RunZqcard({"show", card.string(), "1"}, {}, Environment(faults));
    }

    size_t JournalFiles() const {
        size_t count = 0;
        if (fs::exists(state)) {
            for (const auto& entry : fs::recursive_directory_iterator(state)) {
                count += entry.is_regular_file() ? 1 : 0;
            }
        }
        return count;
    }

    fs::path TakeData() const { return card / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0"; }

    // Checks that the song, opened again, is as it was or holds the whole take, and
    // counts which.
    void ExpectRecovered(const std::string& when) {
        const clitest::CRunResult opened = Open();
        ASSERT_EQ(opened.status, 0) << when << ": " << opened.err;
        const zqtest::TreeSnapshot now = zqtest::SnapshotTree(card);
        const bool asBefore = now == before;
        const bool complete = now == after;
        EXPECT_TRUE(asBefore || complete) << when;
        EXPECT_EQ(JournalFiles(), 0u) << when;
        asBeforeCount += asBefore ? 1 : 0;
        completeCount += complete ? 1 : 0;
    }

    zqtest::TempDir dir;
    fs::path pristine = dir.path() / "pristine";
    fs::path card = dir.path() / "card";
    fs::path state = dir.path() / "state";
    fs::path wav = dir.path() / "in.wav";
    fs::path tracePath = dir.path() / "trace";
    zqtest::TreeSnapshot before;
    zqtest::TreeSnapshot after;
    std::vector<CCall> trace;
    int asBeforeCount = 0;
    int completeCount = 0;
};

// The journal is durable before the card is touched; the audio is flushed before the
// event table is written, the table before the song-information byte, that byte before
// the journal goes.
TEST_P(CrashTest, TheImportWritesInTheSafeOrder) {
    auto first = [&](const std::string& call, const std::string& name, size_t from = 0) {
        for (size_t i = from; i < trace.size(); ++i) {
            if (trace[i].call == call && NameOf(trace[i].path) == name) {
                return i;
            }
        }
        ADD_FAILURE() << "no " << call << " of " << name;
        return trace.size();
    };
    auto last = [&](const std::string& call, const std::string& name) {
        size_t found = trace.size();
        for (size_t i = 0; i < trace.size(); ++i) {
            if (trace[i].call == call && NameOf(trace[i].path) == name) {
                found = i;
            }
        }
        EXPECT_LT(found, trace.size()) << "no " << call << " of " << name;
        return found;
    };
    size_t firstCardChange = trace.size();
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].call != "fsync" && trace[i].path.find(card.string() + "/") == 0) {
            firstCardChange = std::min(firstCardChange, i);
        }
    }
    size_t journalInPlace = trace.size();
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].call == "rename" && trace[i].path.find(state.string()) == 0) {
            journalInPlace = i;
        }
    }
    ASSERT_LT(journalInPlace + 1, trace.size());
    EXPECT_EQ(trace[journalInPlace + 1].call, "fsync");  // the journal folder
    EXPECT_EQ(NameOf(trace[journalInPlace + 1].path), "journals");
    EXPECT_GT(firstCardChange, journalInPlace + 1);

    const size_t audioFlushed = last("fsync", "TAKE_DAT.ZQ0");
    const size_t tableWritten = first("pwrite", "TAKE_EVT.ZQ0");
    const size_t tableFlushed = first("fsync", "TAKE_EVT.ZQ0");
    const size_t infoWritten = first("pwrite", "SONGINF2.ZQ0");
    const size_t infoFlushed = first("fsync", "SONGINF2.ZQ0");
    size_t journalRemoved = trace.size();
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].call == "unlink" && trace[i].path.find(state.string()) == 0) {
            journalRemoved = i;
        }
    }
    EXPECT_LT(audioFlushed, tableWritten);
    EXPECT_LT(tableWritten, tableFlushed);
    EXPECT_LT(tableFlushed, infoWritten);
    EXPECT_LT(infoWritten, infoFlushed);
    EXPECT_LT(infoFlushed, journalRemoved);
    for (size_t i = audioFlushed + 1; i < trace.size(); ++i) {
        EXPECT_NE(NameOf(trace[i].path), "TAKE_DAT.ZQ0") << "the audio changed after it was flushed";
    }
    if (GetParam().takeDataBefore == 0) {
        // A take data file the import creates is there after a crash: its folder is flushed.
        EXPECT_LT(first("fsync", "SONG0001.ZQ0"), tableWritten);
    }
}

TEST_P(CrashTest, ACrashAtAnyStepLeavesTheSongAsItWasOrWithTheWholeTake) {
    const long steps = static_cast<long>(trace.size());
    for (long n = 1; n <= steps; ++n) {
        FreshCard();
        const clitest::CRunResult killed = Import({"ZQ_FAULT_KILL_AT=" + std::to_string(n)});
        ASSERT_EQ(killed.status, -SIGKILL) << "step " << n << ": " << killed.err;
        ExpectRecovered("killed at step " + std::to_string(n) + " of " + std::to_string(steps) + " (" +
                        trace[static_cast<size_t>(n - 1)].call + " " + trace[static_cast<size_t>(n - 1)].path + ")");
    }
    // One step more than it takes: the import runs to its end.
    FreshCard();
    EXPECT_EQ(Import({"ZQ_FAULT_KILL_AT=" + std::to_string(steps + 1)}).status, 0);
    EXPECT_EQ(zqtest::SnapshotTree(card), after);
    EXPECT_GT(asBeforeCount, 0);
    EXPECT_GT(completeCount, 0);
    RecordProperty("crash_points", static_cast<int>(steps));
    std::printf("%s: %ld crash points, %d recovered as before, %d with the whole take\n", GetParam().name, steps,
                asBeforeCount, completeCount);
}

// Recovery is itself killed at each of its steps, after a crash at each step of the
// import: the next opening still finishes the job.
TEST_P(CrashTest, ACrashDuringRecoveryIsRecoveredByTheNextOpening) {
    const long steps = static_cast<long>(trace.size());
    const fs::path crashedCard = dir.path() / "crashed-card";
    const fs::path crashedState = dir.path() / "crashed-state";
    int recoveryPoints = 0;
    for (long n = 1; n <= steps; ++n) {
        FreshCard();
        ASSERT_EQ(Import({"ZQ_FAULT_KILL_AT=" + std::to_string(n)}).status, -SIGKILL);
        fs::remove_all(crashedCard);
        fs::remove_all(crashedState);
        fs::copy(card, crashedCard, fs::copy_options::recursive);
        if (fs::exists(state)) {
            fs::copy(state, crashedState, fs::copy_options::recursive);
        }
        for (long m = 1;; ++m) {
            fs::remove_all(card);
            fs::remove_all(state);
            fs::copy(crashedCard, card, fs::copy_options::recursive);
            if (fs::exists(crashedState)) {
                fs::copy(crashedState, state, fs::copy_options::recursive);
            }
            const clitest::CRunResult opened = Open({"ZQ_FAULT_KILL_AT=" + std::to_string(m)});
            if (opened.status == 0) {
                ExpectRecovered("import killed at step " + std::to_string(n) + ", recovery ran through");
                break;
            }
            ASSERT_EQ(opened.status, -SIGKILL) << opened.err;
            ++recoveryPoints;
            ExpectRecovered("import killed at step " + std::to_string(n) + ", recovery at its step " +
                            std::to_string(m));
        }
    }
    EXPECT_GT(recoveryPoints, 0);
    std::printf("%s: %d recoveries killed part-way\n", GetParam().name, recoveryPoints);
}

TEST_P(CrashTest, AFailedFlushFailsTheImportAndLeavesTheSongAsItWas) {
    std::vector<CCall> flushes;
    for (const CCall& call : trace) {
        if (IsFlush(call)) {
            flushes.push_back(call);
        }
    }
    ASSERT_GT(flushes.size(), 4u);
    for (size_t k = 1; k <= flushes.size(); ++k) {
        const CCall& flush = flushes[k - 1];
        SCOPED_TRACE("flush " + std::to_string(k) + ": " + flush.call + " " + flush.path);
        FreshCard();
        const clitest::CRunResult result = Import({"ZQ_FAULT_FAIL_FLUSH_AT=" + std::to_string(k)});
        if (k == flushes.size()) {
            // The journal's folder, after the journal was removed: the take is complete
            // on the card; a journal that comes back is recognised as completed.
            EXPECT_EQ(NameOf(flush.path), "journals");
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(zqtest::SnapshotTree(card), after);
            continue;
        }
        EXPECT_NE(result.status, 0);
        EXPECT_THAT(result.err, HasSubstr("Input/output error"));
        EXPECT_EQ(zqtest::SnapshotTree(card), before);
        EXPECT_EQ(JournalFiles(), 0u);
    }
    std::printf("%s: %zu flushes failed in turn\n", GetParam().name, flushes.size());
}

// A failed flush makes the import put the song back; a crash while it does so is
// finished by the next opening. The song is then as it was, or, when the crash came
// before anything was put back after the last write of the import (the one whose
// flush failed), it holds the whole take: a crash leaves no failure to report.
TEST_P(CrashTest, ACrashWhileAFailedImportIsPutBackIsRecovered) {
    int rollbackPoints = 0;
    long flush = 0;
    for (const CCall& call : trace) {
        if (!IsFlush(call)) {
            continue;
        }
        ++flush;
        const std::string name = NameOf(call.path);
        if (name != "TAKE_DAT.ZQ0" && name != "TAKE_EVT.ZQ0" && name != "SONGINF2.ZQ0") {
            continue;
        }
        SCOPED_TRACE("flush " + std::to_string(flush) + " of " + name + " fails");
        const std::string failAt = "ZQ_FAULT_FAIL_FLUSH_AT=" + std::to_string(flush);
        const fs::path failedTrace = dir.path() / "failed-trace";
        fs::remove(failedTrace);
        FreshCard();
        ASSERT_NE(Import({failAt, "ZQ_FAULT_TRACE=" + failedTrace.string()}).status, 0);
        ASSERT_EQ(zqtest::SnapshotTree(card), before);
        const long steps = ReadTrace(failedTrace).back().number;
        for (long m = call.number + 1; m <= steps; ++m) {
            FreshCard();
            ASSERT_EQ(Import({failAt, "ZQ_FAULT_KILL_AT=" + std::to_string(m)}).status, -SIGKILL);
            ExpectRecovered("killed at step " + std::to_string(m) + " while putting the song back");
            ++rollbackPoints;
        }
    }
    EXPECT_GT(asBeforeCount, 0);
    EXPECT_GT(rollbackPoints, 0);
    std::printf(
        "%s: %d crash points while a failed import was put back, %d recovered as before, %d with the "
        "whole take\n",
        GetParam().name, rollbackPoints, asBeforeCount, completeCount);
}

// An export whose output cannot be flushed fails and leaves no file, at whichever of
// its flushes the failure comes, but the last: the flush of the folder after the file
// was renamed into place fails the export with the folder's reason, and the file stays.
TEST_P(CrashTest, AFailedFlushFailsTheExportAndLeavesNoFile) {
    const fs::path out = dir.path() / "out";
    const fs::path exportTrace = dir.path() / "export-trace";
    const std::vector<std::string> exportArguments = {"export",        card.string(), "1",
                                                      GetParam().cell, "-o",          (out / "take.wav").string()};
    fs::remove_all(out);
    fs::create_directories(out);
    const clitest::CRunResult clean =
        clitest::RunZqcard(exportArguments, {}, Environment({"ZQ_FAULT_TRACE=" + exportTrace.string()}));
    ASSERT_EQ(clean.status, 0) << clean.err;
    const std::vector<std::string> written = zqtest::ListFolder(out);
    ASSERT_EQ(written.size(), 1u);
    std::vector<CCall> flushes;
    for (const CCall& call : ReadTrace(exportTrace)) {
        if (IsFlush(call)) {
            flushes.push_back(call);
        }
        EXPECT_EQ(call.path.find(card.string()), std::string::npos) << "an export changed the card: " << call.path;
    }
    ASSERT_GT(flushes.size(), 1u);
    EXPECT_EQ(flushes.back().path, out.string()) << "the folder is flushed last, after the rename";
    for (size_t k = 1; k <= flushes.size(); ++k) {
        SCOPED_TRACE("flush " + std::to_string(k) + " of " + flushes[k - 1].path);
        fs::remove_all(out);
        fs::create_directories(out);
        const clitest::CRunResult result =
            clitest::RunZqcard(exportArguments, {}, Environment({"ZQ_FAULT_FAIL_FLUSH_AT=" + std::to_string(k)}));
        EXPECT_EQ(result.status, 11) << result.err;
        EXPECT_THAT(result.err, HasSubstr("Input/output error"));
        if (k == flushes.size()) {
            EXPECT_THAT(result.err, HasSubstr(": " + out.string() + ": Input/output error"));
            EXPECT_EQ(zqtest::ListFolder(out), written);
        } else {
            EXPECT_TRUE(fs::is_empty(out));
        }
    }
}

// A write that fails part-way through an import says which file and why: the card
// full while the audio is written is "No free space", a failure of the event table or
// of the song-information byte is a failed song write with the system's reason. Each
// leaves the song as it was, and no journal.
TEST_P(CrashTest, AFailedWriteFailsTheImportAndSaysWhy) {
    struct Case {
        const char* file;
        bool last;  // the file's last write of the import, else its first
        const char* error;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"TAKE_DAT.ZQ0", true, "ENOSPC", 13, "zqcard: No free space on save-destination card.: "},
        {"TAKE_EVT.ZQ0", false, "EIO", 7, "zqcard: Failed to write song.: "},
        {"SONGINF2.ZQ0", false, "EIO", 7, "zqcard: Failed to write song.: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        long write = 0;
        long chosen = 0;
        std::string path;
        for (const CCall& call : trace) {
            if (!faulttest::IsWrite(call)) {
                continue;
            }
            ++write;
            if (NameOf(call.path) == c.file && (chosen == 0 || c.last)) {
                chosen = write;
                path = call.path;
            }
        }
        ASSERT_NE(chosen, 0) << "no write of " << c.file;
        FreshCard();
        const clitest::CRunResult result = Import(
            {"ZQ_FAULT_FAIL_WRITE_AT=" + std::to_string(chosen), "ZQ_FAULT_WRITE_ERROR=" + std::string(c.error)});
        EXPECT_EQ(result.status, c.status) << result.err;
        const std::string reason = std::string(c.error) == "ENOSPC" ? "No space left on device" : "Input/output error";
        EXPECT_THAT(result.err, HasSubstr(std::string(c.message) + path + ": " + reason + "\n"));
        EXPECT_EQ(zqtest::SnapshotTree(card), before);
        EXPECT_EQ(JournalFiles(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Imports, CrashTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<CScenario>& info) { return info.param.name; });

}  // namespace
