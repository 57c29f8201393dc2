// The JSON of zqcard show written straight to its output: the same text as the document's
// own dump, the peaks of each recorded cell in its place, and the peaks of a song's cells
// computed one cell at a time, kept or computed again, always the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestCards.h"
#include "app/CardSession.h"
#include "app/SongCells.h"
#include "cli/SongReport.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using ZQApp::CCell;
using ZQApp::CPeak;

// What WriteSongJson writes, read back from a temporary file; "!" when it failed.
std::string Written(const nlohmann::json& document, const ZQCard::PeakSource& peaks) {
    std::FILE* file = std::tmpfile();
    const bool ok = ZQCard::WriteSongJson(file, document, peaks);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return ok ? text : "!";
}

nlohmann::json Document() {
    nlohmann::json document = {
        {"number", 7},
        {"name", "Caf\xE9 \"quoted\"\n"},  // not UTF-8, and characters to escape
        {"model", nullptr},
        {"rate", 44100},
        {"empty", nlohmann::json::array()},
        {"nested", {{"list", {1, 2.5, "x"}}, {"none", nlohmann::json::object()}}},
    };
    document["cells"] = nlohmann::json::array();
    for (int track = 1; track <= 3; ++track) {
        document["cells"].push_back({{"track", track}, {"vtrack", 2}, {"recorded", track != 2}});
    }
    return document;
}

TEST(SongJson, IsTheDocumentsOwnTextWithEachCellsPeaksInItsPlace) {
    const nlohmann::json plain = Document();
    const auto none = [](CCell, std::span<const CPeak>&) { return false; };
    EXPECT_EQ(Written(plain, none), ZQCard::DumpJson(plain) + "\n");

    nlohmann::json withPeaks = plain;
    std::vector<std::vector<CPeak>> peaks = {{{-32768, 32767}, {0, 0}, {-5, 7}}, {{1, 2}}};
    for (nlohmann::json& cell : withPeaks["cells"]) {
        if (cell["recorded"].get<bool>()) {
            cell["peaks"] = nullptr;
        }
    }
    std::vector<CCell> asked;
    const std::string text = Written(withPeaks, [&](CCell cell, std::span<const CPeak>& out) {
        asked.push_back(cell);
        out = peaks[asked.size() - 1];
        return true;
    });
    EXPECT_EQ(asked, (std::vector<CCell>{{0, 1}, {2, 1}}));
    EXPECT_NE(text.find("\"peaks\": [[-32768,32767],[0,0],[-5,7]],\n"), std::string::npos) << text;
    nlohmann::json expected = plain;
    expected["cells"][0]["peaks"] = {{-32768, 32767}, {0, 0}, {-5, 7}};
    expected["cells"][2]["peaks"] = {{1, 2}};
    EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::parse(ZQCard::DumpJson(expected)));

    // A source that fails stops the output.
    EXPECT_EQ(Written(withPeaks, none), "!");
}

class SongPeaks : public ::testing::Test {
protected:
    void SetUp() override {
        clitest::BuildTestCard(card);
        Open();
    }
    void Open() {
        ASSERT_TRUE(session.OpenCard(card.string()).Succeeded());
        ASSERT_TRUE(session.OpenSong(1).Succeeded());
    }

    zqtest::TempDir dir;
    fs::path card = dir.path() / "card";
    ZQApp::CCardSession session;
};

// Kept or computed again, a cell's peaks are those of the whole song's overview.
TEST_F(SongPeaks, KeptOrComputedAgainTheyAreTheOverviewsPeaks) {
    constexpr int kColumns = 997;
    ZQApp::CSongOverview whole = ZQApp::DescribeSong(*session.Song());
    ASSERT_TRUE(ZQApp::ComputePeaks(session, whole, kColumns).Succeeded());
    ASSERT_EQ(whole.cells.size(), 4u);
    const size_t cellBytes = kColumns * sizeof(CPeak);
    for (const size_t kept : {ZQCard::CSongPeaks::kKeptBytes, 2 * cellBytes, size_t{0}}) {
        SCOPED_TRACE(kept);
        ZQCard::CSongPeaks peaks(session, kColumns, kept);
        ASSERT_TRUE(peaks.ComputeAll().Succeeded());
        for (int round = 0; round < 2; ++round) {
            for (const ZQApp::COverviewCell& cell : whole.cells) {
                std::span<const CPeak> given;
                ASSERT_TRUE(peaks.Peaks(cell.cell, given));
                EXPECT_TRUE(std::vector<CPeak>(given.begin(), given.end()) == cell.peaks) << cell.cell.Text();
            }
        }
        std::span<const CPeak> given;
        EXPECT_FALSE(peaks.Peaks({7, 7}, given)) << "not a recorded cell";
    }
}

TEST_F(SongPeaks, ACellThatCannotBeReadFailsWhenComputedOrComputedAgain) {
    const fs::path takeData = card / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / "TAKE_DAT.ZQ0";
    const uintmax_t length = fs::file_size(takeData);
    fs::resize_file(takeData, 8 * 16384 + 1000);  // ends inside the take of cell 4/2
    ZQCard::CSongPeaks failing(session, 100);
    const ZQApp::CResult result = failing.ComputeAll();
    EXPECT_EQ(result.code, ZQLib::ZQ::TrackReadError);
    EXPECT_EQ(result.detail.subject, "cell 4/2");

    // Whole when computed, cut short before it is computed again.
    fs::resize_file(takeData, length);
    ZQCard::CSongPeaks later(session, 100, 0);
    ASSERT_TRUE(later.ComputeAll().Succeeded());
    fs::resize_file(takeData, 8 * 16384 + 1000);
    std::span<const CPeak> given;
    EXPECT_TRUE(later.Peaks({0, 0}, given));
    EXPECT_FALSE(later.Peaks({3, 1}, given));
    EXPECT_EQ(later.Failure().detail.subject, "cell 4/2");
}

}  // namespace
