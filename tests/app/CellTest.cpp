// Cells and stereo pairs: the one cell index of both programs and the card, partners,
// and the names users give them.
#include "app/Cell.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ZQApp::CCell;
using ZQApp::CCellOrPair;

// One row of worked examples: index = track * 8 + vtrack, the partner is the other track of the
// same pair in the same vtrack, pair = track / 2, and the text is 1-based "track/vtrack".
struct IndexCase {
    CCell cell;
    int index;
    CCell partner;
    int pair;
    const char* text;
};

// For example, {2, 1} gives index 2 * 8 + 1 = 17, partner {3, 1}, pair 1 and text "3/2"; {3, 1}
// gives 25 and the same pair 1.
const IndexCase kIndexCases[] = {
    {{0, 0}, 0, {1, 0}, 0, "1/1"},  {{2, 1}, 17, {3, 1}, 1, "3/2"}, {{3, 1}, 25, {2, 1}, 1, "4/2"},
    {{7, 7}, 63, {6, 7}, 3, "8/8"}, {{6, 3}, 51, {7, 3}, 3, "7/4"}, {{0, 7}, 7, {1, 7}, 0, "1/8"},
};

TEST(Cell, IndexIsTrackTimesEightPlusVtrackBothWays) {
    for (const IndexCase& c : kIndexCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.cell.Index(), c.index);
        // FromIndex must invert Index, and Partner applied twice must return to the cell.
        EXPECT_EQ(CCell::FromIndex(c.index), c.cell);
        EXPECT_EQ(c.cell.Partner(), c.partner);
        EXPECT_EQ(c.cell.Partner().Partner(), c.cell);
        EXPECT_EQ(c.cell.Pair(), c.pair);
        EXPECT_EQ(c.cell.Text(), c.text);
    }
    // The round trip is checked for every index below kCellCount, not only for the rows above.
    for (int index = 0; index < ZQApp::kCellCount; ++index) {
        EXPECT_EQ(CCell::FromIndex(index).Index(), index);
    }
}

// Tracks and vtracks each range over 0 to 7; 8 and -1 fall outside on either bound.
TEST(Cell, OnlyEightTracksAndEightVtracksAreCells) {
    EXPECT_TRUE((CCell{7, 7}).IsValid());
    EXPECT_FALSE((CCell{8, 0}).IsValid());
    EXPECT_FALSE((CCell{0, 8}).IsValid());
    EXPECT_FALSE((CCell{-1, 0}).IsValid());
}

TEST(CellOrPair, APairIsItsOddTrackOnTheLeftWhicheverCellNamesIt) {
    // Naming a pair by its right cell must give the same value as naming it by the left one.
    const CCellOrPair fromLeft = CCellOrPair::PairOf({6, 3});
    const CCellOrPair fromRight = CCellOrPair::PairOf({7, 3});
    EXPECT_EQ(fromLeft, fromRight);
    EXPECT_EQ(fromLeft.Left(), (CCell{6, 3}));
    EXPECT_EQ(fromLeft.Right(), (CCell{7, 3}));
    EXPECT_EQ(fromLeft.ChannelCount(), 2);
    // Left then right: 6 * 8 + 3 = 51 and 7 * 8 + 3 = 59.
    EXPECT_EQ(fromLeft.Indices(), (std::vector<uint8_t>{51, 59}));
    EXPECT_EQ(fromLeft.Text(), "7-8/4");

    const CCellOrPair single = CCellOrPair::Single({2, 1});
    EXPECT_EQ(single.ChannelCount(), 1);
    EXPECT_EQ(single.Indices(), std::vector<uint8_t>{17});
    EXPECT_EQ(single.Text(), "3/2");
    // A single still reports its partner as Right, though ChannelCount is 1.
    EXPECT_EQ(single.Right(), (CCell{3, 1})) << "the partner, though no channel plays it";
}

// One valid index gives a single. Two indices of partner cells in the same vtrack, in either
// order, give their pair. Anything else gives nullopt.
TEST(CellOrPair, FromCardCellNumbers) {
    struct Case {
        std::vector<uint8_t> cells;
        std::optional<CCellOrPair> target;
    };
    const Case cases[] = {
        {{17}, CCellOrPair::Single({2, 1})},
        {{17, 25}, CCellOrPair::PairOf({2, 1})},
        {{25, 17}, CCellOrPair::PairOf({2, 1})},
        {{0, 8}, CCellOrPair::PairOf({0, 0})},
        {{8, 16}, std::nullopt},  // tracks 2 and 3 are no pair
        {{0, 1}, std::nullopt},   // two V-tracks of one track
        {{0, 9}, std::nullopt},   // tracks 1 and 2, but in two V-tracks
        {{}, std::nullopt},
        {{0, 8, 16}, std::nullopt},
        {{64}, std::nullopt},
    };
    for (const Case& c : cases) {
        // The index list is printed so a failure shows which case broke.
        EXPECT_EQ(CCellOrPair::FromIndices(c.cells), c.target) << ::testing::PrintToString(c.cells);
    }
}

}  // namespace
