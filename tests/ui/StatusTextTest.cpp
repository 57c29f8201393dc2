// The window-free rules behind the status line, the export's file type and the names of
// dragged files; the card's state on a real card, write-protected by a read-only mount.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "UiCards.h"
#include "app/CardSession.h"
#include "support/MountNamespace.h"
#include "support/TempDir.h"
#include "ui/logic/CardState.h"
#include "ui/logic/ExportPlan.h"
#include "ui/logic/StatusText.h"

using namespace ZQWC;
using ZQLib::ZQ::EWaveFileType;

namespace {

namespace fs = std::filesystem;

// The cases fix the rounding: the unit steps up once the one-decimal text would read 1000.0, so
// 999949 stays "999.9 kB" while 999950 becomes "1.0 MB"; "byte" is singular only for 1, and
// UINT64_MAX reads "18.4 EB".
TEST(HumanSize, BytesThenPowersOfAThousandWithOneDecimal) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1.0 kB"},
        {1500, "1.5 kB"},
        {999949, "999.9 kB"},
        {999950, "1.0 MB"},
        {12'345'678, "12.3 MB"},
        {1'200'000'000, "1.2 GB"},
        {2'000'000'000'000, "2.0 TB"},
        {UINT64_MAX, "18.4 EB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HumanSize(c.bytes), c.text) << c.bytes;
    }
}

// Each expected message has three parts with the folder in the middle. A cancelled file counts
// among those exported (2 written plus one cancelled gives "3 files"), a failure names the file it
// stopped at, and with nothing written after a failure or with everything skipped the folder part
// is empty.
TEST(ExportSummaryMessage, SaysWhatWasWrittenWhereAndWhatWasNot) {
    const struct {
        const char* name;
        CExportSummary summary;
        CStatusMessage message;
    } cases[] = {
        {"all written", {"/out/mix", 9, 0, {}, ""}, {"Exported 9 files to ", "/out/mix", ""}},
        {"one", {"/out", 1, 0, {}, ""}, {"Exported 1 file to ", "/out", ""}},
        {"one skipped", {"/out", 2, 1, {}, ""}, {"Exported 2 files to ", "/out", " (1 skipped)"}},
        {"a cancel keeps its part",
         {"/out", 2, 0, {"take_01_02.wav"}, ""},
         {"Exported 3 files to ", "/out", " (take_01_02.wav cancelled, the part written is kept)"}},
        {"a failure stops the run",
         {"/out", 1, 0, {}, "take_05_01.wav"},
         {"Export stopped at take_05_01.wav: 1 file written to ", "/out", ""}},
        {"a failure at the first",
         {"/out", 0, 0, {}, "take_01_01.wav"},
         {"Export stopped at take_01_01.wav: 0 files written", "", ""}},
        {"everything skipped", {"/out", 0, 2, {}, ""}, {"Nothing exported", "", ": 2 skipped"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExportSummaryMessage(c.summary), c.message) << c.name;
    }
}

// The take number is added only when one is given; a cancelled and a failed import both say the
// song is unchanged.
TEST(ImportSummaryMessage, NamesTheFileTheCellsAndTheTake) {
    EXPECT_EQ(ImportSummaryMessage({"t.wav", "5/3", CImportSummary::EEnd::Imported, 7}).Text(),
              "Imported t.wav into 5/3 as take 7");
    EXPECT_EQ(ImportSummaryMessage({"t.wav", "1-2/4", CImportSummary::EEnd::Imported, std::nullopt}).Text(),
              "Imported t.wav into 1-2/4");
    EXPECT_EQ(ImportSummaryMessage({"t.wav", "5/3", CImportSummary::EEnd::Cancelled, std::nullopt}).Text(),
              "Import of t.wav into 5/3 cancelled; the song is unchanged");
    EXPECT_EQ(ImportSummaryMessage({"t.wav", "5/3", CImportSummary::EEnd::Failed, std::nullopt}).Text(),
              "Import of t.wav into 5/3 failed; the song is unchanged");
}

// With the first flag false the text is empty whatever follows; the parts are joined by a middle
// dot, and an unknown free size drops its part, leaving nothing at all for a writable card.
TEST(CardStateText, WriteProtectionAndFreeSpace) {
    EXPECT_EQ(CardStateText(false, true, 5), "");
    EXPECT_EQ(CardStateText(true, false, 1'200'000'000), "1.2 GB free");
    EXPECT_EQ(CardStateText(true, true, 0), "Write-protected \u00b7 0 bytes free");
    EXPECT_EQ(CardStateText(true, true, std::nullopt), "Write-protected");
    EXPECT_EQ(CardStateText(true, false, std::nullopt), "");
}

// The extension typed decides; without one the filter does, as it always did.
TEST(ChooseExportFile, TheTypeFollowsTheExtensionTyped) {
    // Case is ignored and ".AIFF" and ".WAV" become ".aif" and ".wav"; an unknown extension such
    // as ".mix" is replaced by the filter's own (1 gives wav, 2 gives aif), and a dot in a folder
    // name, as in "/o.aif/take", is not taken for an extension.
    const struct {
        const char* chosen;
        int filter;
        const char* base;
        EWaveFileType type;
    } cases[] = {
        {"/o/take.wav", 1, "/o/take.wav", EWaveFileType::Riff},
        {"/o/take.aif", 1, "/o/take.aif", EWaveFileType::Aiff},
        {"/o/take.AIFF", 1, "/o/take.aif", EWaveFileType::Aiff},
        {"/o/take.wav", 2, "/o/take.wav", EWaveFileType::Riff},
        {"/o/take.WAV", 2, "/o/take.wav", EWaveFileType::Riff},
        {"/o/take.aif", 2, "/o/take.aif", EWaveFileType::Aiff},
        {"/o/take.mix", 1, "/o/take.wav", EWaveFileType::Riff},
        {"/o/take.mix", 2, "/o/take.aif", EWaveFileType::Aiff},
        {"/o/take", 2, "/o/take.aif", EWaveFileType::Aiff},
        {"/o.aif/take", 1, "/o.aif/take.wav", EWaveFileType::Riff},
    };
    for (const auto& c : cases) {
        const CExportChoice choice = ChooseExportFile(c.chosen, c.filter);
        EXPECT_EQ(choice.basePath, c.base) << c.chosen << " filter " << c.filter;
        EXPECT_EQ(choice.type, c.type) << c.chosen << " filter " << c.filter;
    }
}

// Spaces at the ends are trimmed and the slash and tab inside become underscores; a name left
// empty, or "..", falls back to "Song " with the number padded to four digits.
TEST(DragOutFileName, TheSongsNameMadeSafeForAFileName) {
    EXPECT_EQ(DragOutFileName("MY SONG", 1, "wav"), "MY SONG.wav");
    EXPECT_EQ(DragOutFileName("  A/B\tC ", 1, "aif"), "A_B_C.aif");
    EXPECT_EQ(DragOutFileName("", 7, "wav"), "Song 0007.wav");
    EXPECT_EQ(DragOutFileName("   ", 7, "wav"), "Song 0007.wav");
    EXPECT_EQ(DragOutFileName("..", 12, "wav"), "Song 0012.wav");
}

// ---------------------------------------------------------------------------------
// The card's state, on real cards.

class CardStateOnCard : public ::testing::Test {
protected:
    // Members are built in declaration order, so dir exists before root is formed from it; the
    // card is built and then opened, and a failed step is reported without stopping the test.
    CardStateOnCard() : root((dir.path() / "card").string()) {
        std::string error;
        EXPECT_TRUE(zquitest::CB::Build(root, zquitest::DemoCard(), &error)) << error;
        EXPECT_TRUE(session.OpenCard(root).Succeeded());
    }
    zqtest::TempDir dir;
    std::string root;
    ZQApp::CCardSession session;
};

// CCardPlace::Of(session) names the card that is shown; an empty place means no card is shown, so
// the state is not open even though the session has a card open.
TEST_F(CardStateOnCard, AWritableCardShowsItsFreeSpace) {
    const CCardState state = ReadCardState(session, CCardPlace::Of(session));
    EXPECT_TRUE(state.open);
    EXPECT_FALSE(state.writeProtected);
    EXPECT_TRUE(state.freeBytes.has_value());
    EXPECT_FALSE(ReadCardState(session, {}).open) << "no card shown";
}

TEST_F(CardStateOnCard, AReadOnlyCardIsWriteProtected) {
    ZQ_REQUIRE_PRIVATE_MOUNTS();
    const CCardPlace place = CCardPlace::Of(session);
    // The read-only bind mount is made inside a separate mount namespace, so it is seen only
    // there; the lambda's value is the status: 2 when the mount could not be made, 1 when the
    // state is wrong, 0 when the card reads as open and write-protected.
    const int status = zqtest::RunInMountNamespace([&] {
        if (!zqtest::BindReadOnly(root)) {
            return 2;
        }
        const CCardState state = ReadCardState(session, place);
        return state.open && state.writeProtected ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

// An empty place always counts as still there. Removing the "Kyntel" data folder makes the card
// gone, with a reason naming that folder; once the root is removed as well, the reason names the
// root, so the root is checked before the data folder.
TEST_F(CardStateOnCard, ACardIsGoneOnceItsRootOrItsDataFolderIs) {
    const CCardPlace place = CCardPlace::Of(session);
    ZQLib::CResultDetail why;
    EXPECT_TRUE(CardStillThere(place, why));
    EXPECT_TRUE(CardStillThere({}, why)) << "nothing shown, nothing lost";

    fs::remove_all(fs::path(root) / "Kyntel");
    EXPECT_FALSE(CardStillThere(place, why));
    EXPECT_EQ(why.Text(), place.dataDirectory + ": No such file or directory");
    EXPECT_FALSE(ReadCardState(session, place).open);

    fs::remove_all(root);
    EXPECT_FALSE(CardStillThere(place, why));
    EXPECT_EQ(why.Text(), root + ": No such file or directory");
}

}  // namespace
