/*
 * Table-driven tests of MoveCaret, which moves a {vtrack, track} caret one step on a grid. Left
 * and right change the track, and up and down change the vtrack. At an edge the caret holds its
 * place, and in the cases index 7 is the last of both. An unknown direction such as 9 also leaves
 * it unchanged. A separate test checks that the grid size passed in sets the edges.
 */
#include <gtest/gtest.h>

#include "ui/logic/CaretMove.h"
#include "ui/logic/TrackCell.h"

using namespace ZQWC;

namespace {

struct CaretCase {
    CCaretPosition from;
    int direction;
    CCaretPosition to;
};

// GoogleTest prints a failing parameter with this function. It shows the starting position and the
// direction, but not the expected position.
void PrintTo(const CaretCase& c, std::ostream* os) {
    *os << "from " << c.from.vtrack << "," << c.from.track << " direction " << c.direction;
}

class CaretMoves : public ::testing::TestWithParam<CaretCase> {};

TEST_P(CaretMoves, ArrowKeysGoToTheNeighbourAndHoldAtTheEdges) {
    const CaretCase& c = GetParam();
    EXPECT_EQ(MoveCaret(c.from, c.direction, kVtrackCount, kTrackCount), c.to);
}

// Positions are {vtrack, track}, from 0.
INSTANTIATE_TEST_SUITE_P(Matrix, CaretMoves,
                         ::testing::Values(CaretCase{{3, 3}, CaretLeft, {3, 2}}, CaretCase{{3, 3}, CaretRight, {3, 4}},
                                           CaretCase{{3, 3}, CaretUp, {2, 3}}, CaretCase{{3, 3}, CaretDown, {4, 3}},
                                           CaretCase{{5, 7}, CaretRight, {5, 7}}, CaretCase{{5, 0}, CaretLeft, {5, 0}},
                                           CaretCase{{0, 4}, CaretUp, {0, 4}}, CaretCase{{7, 4}, CaretDown, {7, 4}},
                                           CaretCase{{0, 0}, CaretUp, {0, 0}}, CaretCase{{7, 7}, CaretRight, {7, 7}},
                                           CaretCase{{2, 2}, 9, {2, 2}}));

// On a 2-by-4 grid, {1, 3} is the last vtrack and the last track, so both right and down hold.
TEST(CaretMoves, ASmallerGridClampsToItsOwnSize) {
    EXPECT_EQ(MoveCaret({1, 3}, CaretRight, 2, 4), (CCaretPosition{1, 3}));
    EXPECT_EQ(MoveCaret({1, 3}, CaretDown, 2, 4), (CCaretPosition{1, 3}));
}

}  // namespace
