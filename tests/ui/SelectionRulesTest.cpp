// The selection rules of the track matrix: clicks in export and import mode, the
// stereo-link passes and EXPORT_ALL, as sequences of user actions with the resulting
// selection, paired cells and published cell list.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/logic/IMatrixView.h"
#include "ui/logic/TrackMatrixModel.h"

using namespace ZQWC;

namespace {

// A cell as the user names it: row (V-track) and track, both from 1.
struct RowTrack {
    int row;
    int track;
    // CCell takes track first, then row, both from 0: the reverse of RowTrack's order.
    int Index() const { return CCell{track - 1, row - 1}.Index(); }
};

struct Action {
    enum Kind { Click, Link, ExportAll, Clear };
    Kind kind;
    // The helpers fill the fields in declaration order, so the fields that do not apply keep their
    // defaults.
    RowTrack cell{0, 0};  // Click
    int pair = 0;         // Link: 0 for tracks 1–2 ... 3 for tracks 7–8

    static Action ClickOn(int row, int track) { return {Click, {row, track}}; }
    // Either track of a pair gives its index: 1 or 2 give 0, and 7 or 8 give 3.
    static Action PressLink(int firstTrack) { return {Link, {0, 0}, (firstTrack - 1) / 2}; }
    static Action PressExportAll() { return {ExportAll}; }
    static Action ClearAll() { return {Clear}; }
};

// One scenario: cells marked recorded and links switched on before the actions, then the cells
// expected selected and paired at the end.
struct SelectionCase {
    std::string name;
    EFunctionMode mode;
    std::vector<RowTrack> recorded;
    std::vector<int> linksOn;  // first tracks (1, 3, 5, 7) of the links on at the start
    std::vector<Action> actions;
    std::vector<RowTrack> selected;
    std::vector<RowTrack> paired;
};

// A set, so order and repeats do not matter in comparisons.
std::set<int> Indices(const std::vector<RowTrack>& cells) {
    std::set<int> indices;
    for (const RowTrack& cell : cells) {
        indices.insert(cell.Index());
    }
    return indices;
}

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SelectionRules : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionRules, ClicksGiveTheSelectionThePairsAndThePublishedCells) {
    const SelectionCase& c = GetParam();
    std::vector<uint8_t> published = {99};  // stale content the first change must replace
    // The model writes its cell list into published, which the test reads after each action.
    CTrackMatrixModel model(published);
    model.SetMode(c.mode);
    for (const RowTrack& cell : c.recorded) {
        model.Cell(cell.Index()).recorded = true;
    }
    // Walks all kCellCount cells by pointer from Cell(0) and enables every one, so only the
    // recorded state and the mode decide a click.
    for (CTrackCell* cell = &model.Cell(0); cell != &model.Cell(0) + kCellCount; ++cell) {
        cell->enabled = true;
    }
    for (int first : c.linksOn) {
        // Links are given by first track and turned into pair indices, e.g. 5 gives 2.
        model.SetLinkOn((first - 1) / 2, true);
    }

    for (const Action& action : c.actions) {
        switch (action.kind) {
        case Action::Click:
            model.ClickCell(action.cell.Index());
            break;
        case Action::Link:
            model.PressStereoLink(action.pair);
            break;
        case Action::ExportAll:
            model.ExportAll();
            break;
        case Action::Clear:
            model.ClearSelection();
            break;
        }
        // After every change the published list is the selection, ascending.
        std::vector<int> inSelection(model.Selection().Cells());
        std::sort(inSelection.begin(), inSelection.end());
        // Stops the case at the first action after which the published list and the sorted
        // selection differ.
        ASSERT_EQ(std::vector<int>(published.begin(), published.end()), inSelection);
    }

    std::set<int> selectedFlags;
    std::set<int> pairedFlags;
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (model.Cell(cell).selected)
            selectedFlags.insert(cell);
        if (model.Cell(cell).paired)
            pairedFlags.insert(cell);
    }
    const std::set<int> expected = Indices(c.selected);
    EXPECT_EQ(selectedFlags, expected);
    EXPECT_EQ(std::set<int>(model.Selection().Cells().begin(), model.Selection().Cells().end()), expected);
    EXPECT_EQ(model.Selection().Count(), static_cast<int>(expected.size())) << "a cell is in the selection twice";
    EXPECT_EQ(std::set<int>(published.begin(), published.end()), expected);
    EXPECT_EQ(pairedFlags, Indices(c.paired));
}

using A = Action;
constexpr EFunctionMode kExport = EFunctionMode::Export;
constexpr EFunctionMode kImport = EFunctionMode::Import;

// Example: in ExportAllExtendsAlongTheLinksThatAreOn the link of tracks 5–6 is on. The recorded
// cells (1,5) and (2,6) therefore bring in (1,6) and (2,5), and all four are paired, while (1,1)
// has no link and stays single.
const SelectionCase kSelectionCases[] = {
    {"ExportUnlinkedCellsOfAPairStaySingle",
     kExport,
     {{1, 1}, {1, 2}},
     {},
     {A::ClickOn(1, 1), A::ClickOn(1, 2)},
     {{1, 1}, {1, 2}},
     {}},
    {"ExportClickAgainDeselects",
     kExport,
     {{1, 1}, {2, 1}},
     {},
     {A::ClickOn(1, 1), A::ClickOn(2, 1), A::ClickOn(1, 1)},
     {{2, 1}},
     {}},
    {"ExportEmptyCellCannotBeSelected",
     kExport,
     {{1, 1}},
     {},
     {A::ClickOn(1, 1), A::ClickOn(2, 1), A::ClickOn(1, 2)},
     {{1, 1}},
     {}},
    {"ExportLinkedClickTakesTheEmptyPartnerAlong",
     kExport,
     {{3, 2}},
     {1},
     {A::ClickOn(3, 2)},
     {{3, 1}, {3, 2}},
     {{3, 1}, {3, 2}}},
    {"ExportLinkedClickAgainDropsBoth", kExport, {{3, 2}}, {1}, {A::ClickOn(3, 2), A::ClickOn(3, 2)}, {}, {}},
    {"ExportLinkedEmptyPartnerCannotBeClickedAway",
     kExport,
     {{3, 2}},
     {1},
     {A::ClickOn(3, 2), A::ClickOn(3, 1)},
     {{3, 1}, {3, 2}},
     {{3, 1}, {3, 2}}},
    {"ExportLinkedDeselectingEitherCellDropsThePair",
     kExport,
     {{1, 1}, {1, 2}},
     {1},
     {A::ClickOn(1, 1), A::ClickOn(1, 2)},
     {},
     {}},
    {"ExportLinkOnlyTouchesItsOwnPair",
     kExport,
     {{1, 3}, {1, 5}},
     {1},
     {A::ClickOn(1, 3), A::ClickOn(1, 5)},
     {{1, 3}, {1, 5}},
     {}},
    {"LinkOnExtendsSelectionToThePartner",
     kExport,
     {{1, 3}, {1, 4}},
     {},
     {A::ClickOn(1, 3), A::PressLink(3)},
     {{1, 3}, {1, 4}},
     {{1, 3}, {1, 4}}},
    {"LinkOffKeepsBothRecordedCells",
     kExport,
     {{1, 3}, {1, 4}},
     {},
     {A::ClickOn(1, 3), A::PressLink(3), A::PressLink(3)},
     {{1, 3}, {1, 4}},
     {}},
    {"LinkOffDropsTheEmptyCell",
     kExport,
     {{1, 3}},
     {},
     {A::ClickOn(1, 3), A::PressLink(3), A::PressLink(3)},
     {{1, 3}},
     {}},
    {"LinkOnWorksFromTheRightTrackToo",
     kExport,
     {{5, 8}},
     {},
     {A::ClickOn(5, 8), A::PressLink(7)},
     {{5, 7}, {5, 8}},
     {{5, 7}, {5, 8}}},
    {"LinkOnCoversEveryRow",
     kExport,
     {{1, 1}, {4, 2}, {8, 1}},
     {},
     {A::ClickOn(1, 1), A::ClickOn(4, 2), A::ClickOn(8, 1), A::PressLink(1)},
     {{1, 1}, {1, 2}, {4, 1}, {4, 2}, {8, 1}, {8, 2}},
     {{1, 1}, {1, 2}, {4, 1}, {4, 2}, {8, 1}, {8, 2}}},
    {"ExportAllSelectsEveryRecordedCell",
     kExport,
     {{1, 1}, {2, 3}, {8, 8}},
     {},
     {A::PressExportAll()},
     {{1, 1}, {2, 3}, {8, 8}},
     {}},
    {"ExportAllKeepsWhatWasSelected",
     kExport,
     {{1, 1}, {1, 2}},
     {},
     {A::ClickOn(1, 1), A::PressExportAll()},
     {{1, 1}, {1, 2}},
     {}},
    {"ExportAllExtendsAlongTheLinksThatAreOn",
     kExport,
     {{1, 1}, {1, 5}, {2, 6}},
     {5},
     {A::PressExportAll()},
     {{1, 1}, {1, 5}, {1, 6}, {2, 5}, {2, 6}},
     {{1, 5}, {1, 6}, {2, 5}, {2, 6}}},
    {"ExportAllThenLinkOffDropsOnlyEmptyPartners",
     kExport,
     {{1, 5}, {2, 6}, {3, 5}, {3, 6}},
     {5},
     {A::PressExportAll(), A::PressLink(5)},
     {{1, 5}, {2, 6}, {3, 5}, {3, 6}},
     {}},
    {"ExportAllOnAnEmptySongSelectsNothing", kExport, {}, {7}, {A::PressExportAll()}, {}, {}},
    {"ClearSelectionDropsCellsAndPairs",
     kExport,
     {{1, 1}, {2, 7}},
     {1},
     {A::ClickOn(1, 1), A::ClickOn(2, 7), A::ClearAll()},
     {},
     {}},
    {"ImportPairThenAnotherCellReplacesIt",
     kImport,
     {},
     {},
     {A::ClickOn(2, 5), A::ClickOn(2, 6), A::ClickOn(4, 1)},
     {{4, 1}},
     {}},
    {"ImportPartnerInTheSameRowJoins",
     kImport,
     {{2, 5}},
     {},
     {A::ClickOn(2, 5), A::ClickOn(2, 6)},
     {{2, 5}, {2, 6}},
     {}},
    {"ImportEmptyCellCanBeSelected", kImport, {}, {}, {A::ClickOn(5, 3)}, {{5, 3}}, {}},
    {"ImportNeighbourThatIsNoPartnerReplaces", kImport, {}, {}, {A::ClickOn(2, 6), A::ClickOn(2, 7)}, {{2, 7}}, {}},
    {"ImportPartnerInAnotherRowReplaces",
     kImport,
     {},
     {},
     {A::ClickOn(2, 5), A::ClickOn(2, 6), A::ClickOn(3, 6)},
     {{3, 6}},
     {}},
    {"ImportDeselectingOneOfAPairKeepsTheOther",
     kImport,
     {},
     {},
     {A::ClickOn(2, 5), A::ClickOn(2, 6), A::ClickOn(2, 5)},
     {{2, 6}},
     {}},
    {"ImportIgnoresLinksThatAreOn", kImport, {{1, 1}}, {1}, {A::ClickOn(1, 1)}, {{1, 1}}, {}},
};

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(MatrixModel, SelectionRules, ::testing::ValuesIn(kSelectionCases),
                         [](const ::testing::TestParamInfo<SelectionCase>& info) { return info.param.name; });

// Records what the model asks to be drawn again.
class RecordingView : public IMatrixView {
public:
    // Each callback appends to its list, so the order and number of redraw requests can be
    // checked.
    void CellChanged(int cell) override { cells.push_back(cell); }
    void LinkBarChanged(int vtrack, int firstTrack) override { bars.emplace_back(vtrack, firstTrack); }
    void LinkButtonChanged(int pair) override { buttons.push_back(pair); }

    std::vector<int> cells;
    std::vector<std::pair<int, int>> bars;
    std::vector<int> buttons;
};

class MatrixRepaint : public ::testing::Test {
protected:
    // Every cell is recorded and enabled, so any click selects or deselects.
    MatrixRepaint() {
        model.SetView(&view);
        for (int cell = 0; cell < kCellCount; ++cell) {
            model.Cell(cell).recorded = true;
            model.Cell(cell).enabled = true;
        }
    }
    std::vector<uint8_t> published;
    RecordingView view;
    CTrackMatrixModel model{published};
};

TEST_F(MatrixRepaint, OnlyCellsWhoseSelectionChangedAreDrawnAgain) {
    model.ClickCell(CCell{0, 0}.Index());
    // Only the second click's redraws are checked from here.
    view.cells.clear();
    model.ClickCell(CCell{2, 3}.Index());
    // Only the newly clicked cell is redrawn; the first stays selected and is not.
    EXPECT_EQ(view.cells, std::vector<int>{(CCell{2, 3}.Index())});
    view.cells.clear();
    model.ClearSelection();
    EXPECT_EQ(std::set<int>(view.cells.begin(), view.cells.end()),
              (std::set<int>{CCell{0, 0}.Index(), CCell{2, 3}.Index()}));
}

TEST_F(MatrixRepaint, LinkedClicksAndLinkPassesRedrawTheRowsBar) {
    // Switching pair 2 (tracks 5–6) on redraws its button.
    model.SetLinkOn(2, true);
    EXPECT_EQ(view.buttons, std::vector<int>{2});
    // CCell{5, 6} is track 6 of row 7. The expected bar is row index 6 with first track index 4,
    // both from 0.
    model.ClickCell(CCell{5, 6}.Index());
    ASSERT_FALSE(view.bars.empty());
    EXPECT_EQ(view.bars.back(), std::make_pair(6, 4));
    view.bars.clear();
    model.PressStereoLink(2);  // off: unpairs row 7 of tracks 5 and 6
    // Switching the link off redraws that row's bar twice and the button once more.
    EXPECT_EQ(view.bars, (std::vector<std::pair<int, int>>{{6, 4}, {6, 4}}));
    EXPECT_EQ(view.buttons, (std::vector<int>{2, 2}));
}

// A default cell acts as in export mode: an empty cell cannot be selected, but a selected cell
// that becomes empty stays selected. Only with exportMode off does a toggle deselect it.
TEST(TrackCellToggle, EmptyCellHoldsInExportModeOnly) {
    CTrackCell cell;
    cell.Toggle();
    EXPECT_FALSE(cell.selected);
    cell.recorded = true;
    cell.Toggle();
    EXPECT_TRUE(cell.selected);
    cell.recorded = false;
    cell.Toggle();
    EXPECT_TRUE(cell.selected) << "an empty selected cell stays selected while exporting";
    cell.exportMode = false;
    cell.Toggle();
    EXPECT_FALSE(cell.selected);
}

}  // namespace
