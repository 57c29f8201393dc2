// Several zqcard processes on one song at once, as two terminals, a script and the
// window program make them: imports racing each other, an import cancelled while
// another waits, imports and exports crossing. Every import that reports success has
// its whole take, every refusal leaves the card as it was, and no space is lost.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TestCards.h"
#include "cardfs/CardPath.h"
#include "cardfs/TakeDataFile.h"
#include "convert/ConvertFixture.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using clitest::CChildProcess;
using clitest::CRunResult;
using clitest::RunZqcard;
using ::testing::HasSubstr;

namespace {

constexpr uint32_t kImportBlocks = 3000;  // three clusters of 8-bit blocks
constexpr uint64_t kClustersPerImport = 3;
constexpr uint64_t kClusterSize = 16384;
// Cells the test card leaves empty, one per importer.
const char* const kCells[] = {"6/1", "7/1", "8/1"};

uint64_t FileSize(const fs::path& path) {
    std::error_code error;
    const uint64_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

class ConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        clitest::BuildTestCard(pristine);
        for (uint32_t i = 0; i < 3; ++i) {
            wavs.push_back(dir.path() / ("in" + std::to_string(i) + ".wav"));
            zqtest::WriteWav(wavs[i], 1, 44100, zqtest::Tones(kImportBlocks, 10 + i));
        }
        // Half an hour of silence, sparse on disk: an import far longer than the test.
        clitest::WriteSparseWav(longWav, 1, 44100, 30u * 60u * 44100u);
        // What each file sounds like once imported, from an import that ran alone.
        for (uint32_t i = 0; i < 3; ++i) {
            FreshCard();
            const CRunResult imported = RunZqcard({"import", card.string(), "1", wavs[i].string(), kCells[i]});
            ASSERT_EQ(imported.status, 0) << imported.err;
            references.push_back(Exported(kCells[i]));
            ASSERT_FALSE(references.back().empty());
        }
        FreshCard();
        formerClusters = ZQLib::ZQ::TakeData::FirstFreeCluster(FileSize(TakeDataPath()), kClusterSize);
        formerCells = Cells();
    }

    void FreshCard() {
        fs::remove_all(card);
        fs::copy(pristine, card, fs::copy_options::recursive);
    }

    fs::path TakeDataPath() const {
        return ZQLib::ZQ::ResolveCardPath(card.string(), "Kyntel/Zq0/SONG0001.ZQ0/TAKE_DAT.ZQ0");
    }

    // The samples an export of the cell writes; empty when it fails.
    std::vector<int16_t> Exported(const std::string& cell) {
        const fs::path output = dir.path() / "check.wav";
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            if (entry.path().filename().string().rfind("check_", 0) == 0) {
                fs::remove(entry.path());
            }
        }
        const CRunResult exported = RunZqcard({"export", card.string(), "1", cell, "-o", output.string()});
        if (exported.status != 0) {
            ADD_FAILURE() << exported.err;
            return {};
        }
        return zqtest::ReadOurWav(exported.out.substr(0, exported.out.find('\n'))).samples;
    }

    nlohmann::json Cells() {
        const CRunResult show = RunZqcard({"show", card.string(), "1", "--json"});
        EXPECT_EQ(show.status, 0) << show.err;
        return show.status == 0 ? nlohmann::json::parse(show.out)["cells"] : nlohmann::json();
    }

    static size_t CellIndex(const std::string& cell) { return size_t(cell[0] - '1') * 8 + size_t(cell[2] - '1'); }

    std::unique_ptr<CChildProcess> StartImport(const fs::path& wav, const std::string& cell) {
        return std::make_unique<CChildProcess>(
            clitest::ZqcardCommand({"import", card.string(), "1", wav.string(), cell, "--quiet"}));
    }

    // Starts the long import, waits until it holds the song (it has reserved its
    // clusters) and stops it there: it keeps the song for as long as the test needs.
    std::unique_ptr<CChildProcess> StartLongImport(const std::string& cell) {
        const uint64_t length = FileSize(TakeDataPath());
        std::unique_ptr<CChildProcess> child = StartImport(longWav, cell);
        EXPECT_TRUE(clitest::WaitWhileRunning(*child, [&] { return FileSize(TakeDataPath()) > length; }))
            << "the long import ended before the test could use it";
        child->Signal(SIGSTOP);
        return child;
    }

    // Lets a stopped program go on, and interrupts it as Ctrl-C does.
    static CRunResult Interrupt(CChildProcess& child) {
        child.Signal(SIGCONT);
        child.Signal(SIGINT);
        return child.Wait();
    }

    zqtest::TempDir dir;
    fs::path pristine = dir.path() / "pristine";
    fs::path card = dir.path() / "card";
    fs::path longWav = dir.path() / "long.wav";
    std::vector<fs::path> wavs;
    std::vector<std::vector<int16_t>> references;
    uint64_t formerClusters = 0;
    nlohmann::json formerCells;
};

TEST_F(ConcurrencyTest, ImportsRacingIntoOneSongEachKeepTheirWholeTake) {
    int imported = 0;
    int refused = 0;
    for (size_t importers : {2u, 3u}) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::to_string(importers) + " importers, round " + std::to_string(round));
            FreshCard();
            std::vector<std::unique_ptr<CChildProcess>> children;
            for (size_t i = 0; i < importers; ++i) {
                children.push_back(StartImport(wavs[i], kCells[i]));
            }
            std::vector<CRunResult> results;
            for (auto& child : children) {
                results.push_back(child->Wait());
            }
            const nlohmann::json cells = Cells();
            uint64_t succeeded = 0;
            for (size_t i = 0; i < importers; ++i) {
                const size_t at = CellIndex(kCells[i]);
                if (results[i].status == 0) {
                    ++succeeded;
                    EXPECT_EQ(cells[at]["end"], kImportBlocks);
                    EXPECT_TRUE(Exported(kCells[i]) == references[i]) << kCells[i] << " does not hold its take";
                } else {
                    // Only a busy song may refuse, and then the cell is as it was.
                    EXPECT_TRUE(results[i].status == 6 || results[i].status == 3) << results[i].err;
                    EXPECT_THAT(results[i].err, HasSubstr("the song is busy"));
                    EXPECT_EQ(cells[at], formerCells[at]);
                }
            }
            imported += static_cast<int>(succeeded);
            refused += static_cast<int>(importers - succeeded);
            // The other cells are untouched, and the take data holds exactly the takes.
            for (size_t at = 0; at < 64; ++at) {
                bool target = false;
                for (size_t i = 0; i < importers; ++i) {
                    target = target || at == CellIndex(kCells[i]);
                }
                if (!target) {
                    EXPECT_EQ(cells[at], formerCells[at]) << "cell " << at;
                }
            }
            EXPECT_EQ(FileSize(TakeDataPath()), (formerClusters + succeeded * kClustersPerImport) * kClusterSize);
        }
    }
    std::printf("%d imports completed, %d refused as busy\n", imported, refused);
}

// The issue of two imports at once: the second waits a short while for the song, then
// gives up with the reason, and the first goes on.
TEST_F(ConcurrencyTest, ASecondImportWaitsThenGivesUpAndTheFirstIsUnharmed) {
    const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
    std::unique_ptr<CChildProcess> first = StartLongImport("6/1");
    const auto start = std::chrono::steady_clock::now();
    const CRunResult second = RunZqcard({"import", card.string(), "1", wavs[1].string(), "7/1"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // zqcard reads the song before it imports: that is where it waits.
    EXPECT_EQ(second.status, 6);
    EXPECT_THAT(second.err, HasSubstr("zqcard: Failed to read song.: "));
    EXPECT_THAT(second.err, HasSubstr("SONG0001.ZQ0: the song is busy: an import into it is running"));
    EXPECT_TRUE(first->IsRunning());
    const CRunResult cancelled = Interrupt(*first);
    EXPECT_EQ(cancelled.status, 130) << cancelled.err;
    EXPECT_EQ(zqtest::SnapshotTree(card), before);
}

// Cancelling one import while another waits for the song: the cancelled one leaves
// nothing, the waiting one then runs and keeps its whole take, and the take data
// grows by exactly that take.
TEST_F(ConcurrencyTest, ACancelledImportGivesWayToTheOneWaiting) {
    std::unique_ptr<CChildProcess> first = StartLongImport("6/1");
    std::unique_ptr<CChildProcess> second = StartImport(wavs[1], "7/1");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(second->IsRunning());  // waiting for the song
    EXPECT_EQ(Interrupt(*first).status, 130);
    const CRunResult waited = second->Wait();
    ASSERT_EQ(waited.status, 0) << waited.err;
    const nlohmann::json cells = Cells();
    EXPECT_EQ(cells[CellIndex("6/1")], formerCells[CellIndex("6/1")]);
    EXPECT_TRUE(Exported("7/1") == references[1]);
    EXPECT_EQ(FileSize(TakeDataPath()), (formerClusters + kClustersPerImport) * kClusterSize);
}

// An export reads under a shared lock: an import waits for it, and an export waits for
// an import; each gives up with the reason when the other runs long, leaving no trace.
TEST_F(ConcurrencyTest, ImportsAndExportsTakeTurns) {
    {
        SCOPED_TRACE("an import while an export reads");
        const fs::path longCard = dir.path() / "long-card";
        clitest::BuildLongCard(longCard, 2000);
        const fs::path written = dir.path() / "long_01_01.wav";
        CChildProcess exporting(clitest::ZqcardCommand(
            {"export", longCard.string(), "1", "1/1", "-o", (dir.path() / "long.wav").string()}));
        ASSERT_TRUE(
            clitest::WaitWhileRunning(exporting, [&] { return zqtest::PendingOutputSize(written) > (1u << 20); }));
        // Stopped where it is, the export keeps the song for as long as the test needs.
        exporting.Signal(SIGSTOP);
        const zqtest::TreeSnapshot before = zqtest::SnapshotTree(longCard);
        const CRunResult import = RunZqcard({"import", longCard.string(), "1", wavs[0].string(), "2/1"});
        EXPECT_EQ(import.status, 3);
        EXPECT_THAT(import.err, HasSubstr("zqcard: Can't write to card.: "));
        EXPECT_THAT(import.err, HasSubstr("the song is busy: it is being read (an export is running)"));
        EXPECT_EQ(zqtest::SnapshotTree(longCard), before);
        EXPECT_EQ(Interrupt(exporting).status, 130);
        EXPECT_TRUE(fs::exists(written)) << "a cancelled export keeps what it wrote";
        EXPECT_EQ(zqtest::PendingOutputSize(written), 0u);
    }
    {
        SCOPED_TRACE("an export while an import writes");
        const zqtest::TreeSnapshot before = zqtest::SnapshotTree(card);
        std::unique_ptr<CChildProcess> importing = StartLongImport("6/1");
        const fs::path output = dir.path() / "during.wav";
        const CRunResult exported = RunZqcard({"export", card.string(), "1", "1/1", "-o", output.string()});
        EXPECT_EQ(exported.status, 6);
        EXPECT_THAT(exported.err, HasSubstr("zqcard: Failed to read song.: "));
        EXPECT_THAT(exported.err, HasSubstr("the song is busy: an import into it is running"));
        EXPECT_FALSE(fs::exists(dir.path() / "during_01_01.wav"));
        EXPECT_EQ(Interrupt(*importing).status, 130);
        EXPECT_EQ(zqtest::SnapshotTree(card), before);
    }
    {
        SCOPED_TRACE("short ones started together");
        const std::vector<int16_t> formerCell = Exported("1/1");
        for (int round = 0; round < 5; ++round) {
            FreshCard();
            const fs::path output = dir.path() / ("crossing" + std::to_string(round) + ".wav");
            CChildProcess exporting(
                clitest::ZqcardCommand({"export", card.string(), "1", "1/1", "-o", output.string()}));
            std::unique_ptr<CChildProcess> importing = StartImport(wavs[2], "8/1");
            const CRunResult exported = exporting.Wait();
            const CRunResult imported = importing->Wait();
            ASSERT_EQ(exported.status, 0) << exported.err;
            ASSERT_EQ(imported.status, 0) << imported.err;
            EXPECT_TRUE(zqtest::ReadOurWav(exported.out.substr(0, exported.out.find('\n'))).samples == formerCell);
            EXPECT_TRUE(Exported("8/1") == references[2]);
        }
    }
}

}  // namespace
