/*
 * Tests the parsers for zqcard's command-line values: cells and track pairs written
 * "track/vtrack", song numbers, channel choices and encoder quality. Each is driven by a table of
 * accepted texts with their expected parsed values, and a table of texts that must be refused. For
 * each refusal, the problem text must quote the offending input.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/CommandArguments.h"

namespace {

using ZQApp::CCellOrPair;

struct CellCase {
    const char* text;
    // The user's numbers start at 1, the held ones at 0, so "3/2" is track 2, vtrack 1.
    int track;  // 0-based, as held
    int vtrack;
    bool paired;
    int cell;
    int partner;
};

// Index is track × 8 + vtrack, and the partner is the same vtrack on the other track of the
// odd/even pair. "3/2" gives 2 × 8 + 1 = 17, with partner 25 on track 3. "8/8" gives 63, with
// partner 55 on track 7.
const CellCase kCellCases[] = {
    {"1/1", 0, 0, false, 0, 8},     {"3/2", 2, 1, false, 17, 25},  {"8/8", 7, 7, false, 63, 55},
    {"03/02", 2, 1, false, 17, 25}, {"3-4/2", 2, 1, true, 17, 25}, {"7-8/4", 6, 3, true, 51, 59},
    {"1-2/8", 0, 7, true, 7, 15},
};

// Numbers run from 1 to 8. Leading zeros are accepted, as "03/02" above shows, but a sign, a third
// field or an empty part is refused.
const char* const kBadCells[] = {
    "0/1",   "9/1",  "1/0",  "1/9",
    "2-3/1",  // a pair starts on an odd track
    "1-3/1",  // and ends on the next one
    "3-3/1", "3-/1", "-4/1", "3",   "3/", "/2", "3/2/1", "a/b", "10/1", "+3/2", "", "3-4-5/1",
};

TEST(CellArgumentTest, ParsesCellsAndPairs) {
    for (const CellCase& c : kCellCases) {
        SCOPED_TRACE(c.text);
        const std::optional<CCellOrPair> cell = ZQCard::ParseCellArgument(c.text);
        ASSERT_TRUE(cell.has_value());
        EXPECT_EQ(cell->cell.track, c.track);
        EXPECT_EQ(cell->cell.vtrack, c.vtrack);
        EXPECT_EQ(cell->paired, c.paired);
        EXPECT_EQ(cell->Left().Index(), c.cell);
        EXPECT_EQ(cell->Right().Index(), c.partner);
    }
}

TEST(CellArgumentTest, RefusesEverythingElseSayingWhich) {
    for (const char* text : kBadCells) {
        SCOPED_TRACE(text);
        std::string problem;
        EXPECT_FALSE(ZQCard::ParseCellArgument(text, &problem));
        // The message quotes the text as the user typed it, in single quotes.
        EXPECT_NE(problem.find(std::string("'") + text + "'"), std::string::npos) << problem;
    }
}

TEST(CellArgumentTest, TextIsWhatTheUserWrites) {
    // Leading zeros are dropped from the text, and a pair is written with both of its tracks.
    EXPECT_EQ(ZQCard::ParseCellArgument("03/02")->Text(), "3/2");
    EXPECT_EQ(ZQCard::ParseCellArgument("5-6/8")->Text(), "5-6/8");
}

TEST(SongNumberTest, TakesDigitsOnly) {
    EXPECT_EQ(ZQCard::ParseSongNumber("7"), 7u);
    EXPECT_EQ(ZQCard::ParseSongNumber("0007"), 7u);
    EXPECT_EQ(ZQCard::ParseSongNumber("9999"), 9999u);
    EXPECT_FALSE(ZQCard::ParseSongNumber(""));
    EXPECT_FALSE(ZQCard::ParseSongNumber("-1"));
    EXPECT_FALSE(ZQCard::ParseSongNumber("1a"));
    EXPECT_FALSE(ZQCard::ParseSongNumber(" 1"));
    // Numbers too large for any song stay too large instead of wrapping round to one.
    EXPECT_GT(*ZQCard::ParseSongNumber("65537"), 65535u);
    EXPECT_GT(*ZQCard::ParseSongNumber("4294967297"), 65535u);
    EXPECT_GT(*ZQCard::ParseSongNumber("99999999999999999999"), 65535u);
}

}  // namespace

namespace {

using ZQApp::CChannelChoice;
using EKind = CChannelChoice::EKind;

TEST(ChannelsArgumentTest, ParsesNamesChannelsAndPairsFromOne) {
    const struct {
        const char* text;
        CChannelChoice choice;
    } cases[] = {
        {"left", CChannelChoice::Of(EKind::Left)},
        {"right", CChannelChoice::Of(EKind::Right)},
        {"mix", CChannelChoice::Of(EKind::Mix)},
        {"1", CChannelChoice::One(0)},
        {"6", CChannelChoice::One(5)},
        {"64", CChannelChoice::One(63)},
        {"3-4", CChannelChoice::Pair(2, 3)},
        {"2-1", CChannelChoice::Pair(1, 0)},
        {"05-6", CChannelChoice::Pair(4, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<CChannelChoice> choice = ZQCard::ParseChannelsArgument(c.text);
        ASSERT_TRUE(choice.has_value());
        EXPECT_TRUE(*choice == c.choice);
    }
}

TEST(ChannelsArgumentTest, RefusesEverythingElseSayingWhich) {
    // The names are case-sensitive ("Left" is refused). 0 and 65 are out of range, and a pair of
    // one channel with itself ("3-3") is refused.
    for (const char* text : {"", "0", "65", "Left", "both", "1-", "-2", "3-3", "1-2-3", "1,2", "+1", "1000", "0-1"}) {
        SCOPED_TRACE(text);
        std::string problem;
        EXPECT_FALSE(ZQCard::ParseChannelsArgument(text, &problem));
        EXPECT_NE(problem.find(std::string("'") + text + "'"), std::string::npos) << problem;
    }
}

TEST(QualityArgumentTest, TakesStandardAndBestOnly) {
    EXPECT_EQ(ZQCard::ParseQualityArgument("standard"), ZQLib::ZQ::EEncoderQuality::Standard);
    EXPECT_EQ(ZQCard::ParseQualityArgument("best"), ZQLib::ZQ::EEncoderQuality::Best);
    // Only the exact words are accepted: capitals and a trailing space are refused.
    for (const char* text : {"", "Best", "high", "standard "}) {
        EXPECT_FALSE(ZQCard::ParseQualityArgument(text).has_value()) << text;
    }
}

}  // namespace
