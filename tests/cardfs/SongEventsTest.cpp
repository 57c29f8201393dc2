/*
 * Tests a song's take-event table: the event file is loaded into numbered slots chained through
 * prev and next links into lists. There is one list per cell of track and V-track, plus the
 * history list and the free list. Covered here are refusing corrupt tables, finding and inserting
 * events, replacing a cell's content with a new take, saving, and clearing one byte of the song
 * information file. The fixture builds a one-song card, lets a test patch the event file at byte
 * offsets of the builder's layout, then loads the card and the song. A cell's index is track × 8 +
 * V-track, so track 2, V-track 1 is cell 17. PutTake stamps its events with takeCount, so tests
 * set it or call NumberTakes first.
 */
#include "cardfs/Song.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cardfs/CardBuilder.h"
#include "cardfs/CardPath.h"
#include "cardfs/CardVolume.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace ZQLib::ZQ;
namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

// The builder's event with take and flags filled in. Take defaults to 1 and flags to 0, an
// ordinary played event.
CB::Event MakeEvent(uint8_t track, uint8_t vtrack, uint32_t start, uint32_t length, uint16_t take = 1,
                    uint8_t flags = 0) {
    CB::Event e = CB::MakeEvent(track, vtrack, start, length);
    e.take = take;
    e.flags = flags;
    return e;
}

// Starts of the events of a list, walked from its head.
std::vector<uint32_t> Starts(const CSong& song, const CEventList& list) {
    // Walks exactly count steps and then expects the chain to end, so a list whose count and links
    // disagree fails. at() turns a bad slot index into an exception instead of a stray read.
    std::vector<uint32_t> starts;
    uint16_t slot = list.head;
    for (uint32_t i = 0; i < list.count; ++i) {
        starts.push_back(song.slots.at(slot).start);
        slot = song.slots.at(slot).next;
    }
    EXPECT_EQ(slot, kNoSlot);
    return starts;
}

// One temporary folder and one volume serve each test. Load rebuilds the card on every call, so a
// test can load several songs in turn.
class SongEventsTest : public ::testing::Test {
protected:
    CSong& Load(const CB::Song& song, const std::function<void(const fs::path&)>& corrupt = {}) {
        CB::Card card;
        card.songs = {song};
        fs::remove_all(dir.path() / "Kyntel");
        std::string error;
        EXPECT_TRUE(CB::Build(dir.path().string(), card, &error)) << error;
        // The patch is applied after the build and before anything is read, so the loader sees
        // only the damaged file.
        if (corrupt) {
            corrupt(EventFile(song.number));
        }
        volume.drive = dir.path().string();
        volume.dataDirectory = std::string(kDataDirectory);
        EXPECT_TRUE(volume.LoadCard());
        // loaded keeps LoadSong's own result, which tests check before trusting the song returned.
        loaded = volume.LoadSong(song.number);
        // On failure a shared empty song is returned, so callers can still bind a reference. It is
        // never a loaded song.
        static CSong none("", "", CSongInfo{});
        return volume.song ? *volume.song : none;
    }
    fs::path EventFile(uint16_t number) const {
        // SongFolderName gives the four-digit folder name, SONG0001.ZQ0 for song 1.
        return dir.path() / "Kyntel" / "Zq0" / SongFolderName(number) / "TAKE_EVT.ZQ0";
    }

    zqtest::TempDir dir;
    CCardVolume volume;
    bool loaded = false;
};

// Song 1 with the given events. A slotCount of 0 asks the builder for its default number of slots.
CB::Song SongWithEvents(std::vector<CB::Event> events, uint16_t slotCount = 0) {
    CB::Song song;
    song.number = 1;
    song.events = std::move(events);
    song.slotCount = slotCount;
    return song;
}

TEST_F(SongEventsTest, LoadsTheTable) {
    // Cell 0 is given starts 100 then 10 and lists them as 10, 100. With three events the default
    // table has 22 slots: 3 history copies, 3 cell events and 16 free.
    CB::Song song = SongWithEvents({MakeEvent(0, 0, 100, 50), MakeEvent(0, 0, 10, 20), MakeEvent(2, 1, 0, 3000)});
    song.clusterSize = 32768;
    CSong& s = Load(song);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(s.trackCount, 8);
    EXPECT_EQ(s.vtrackCount, 8);
    EXPECT_EQ(s.clusterSize, 32768u);
    EXPECT_EQ(s.slotCount, 22);
    EXPECT_EQ(s.CellCount(), 64);
    EXPECT_EQ(Starts(s, s.cells[0]), (std::vector<uint32_t>{10, 100}));
    EXPECT_EQ(Starts(s, s.cells[17]), (std::vector<uint32_t>{0}));
    // occupied is 1 only for the cells holding events, cell 0 and cell 17.
    for (int cell = 0; cell < 64; ++cell) {
        EXPECT_EQ(s.occupied[static_cast<size_t>(cell)], cell == 0 || cell == 17 ? 1 : 0) << cell;
    }
    EXPECT_EQ(s.history.count, 3);
    EXPECT_EQ(s.freeSlots.count, 16);
}

TEST_F(SongEventsTest, CellWithCountZeroIsEmptyWhateverItsSlotsSay) {
    // Cell entries are 8 bytes from kCellsOffset, with head at +0, tail at +2 and count at +4.
    // Cell 8's count therefore sits at kCellsOffset + 68.
    CSong& s = Load(SongWithEvents({MakeEvent(1, 0, 0, 10)}), [](const fs::path& file) {
        zqtest::Patch16(file, CB::kCellsOffset + 8 * 8 + 4, 0);  // cell 8: count 0, head and tail kept
    });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(s.occupied[8], 0);
    EXPECT_TRUE(s.cells[8].IsEmpty());
    EXPECT_EQ(s.CellExtent(8), (CBlockRange{0, 0}));
}

// Every corruption is refused at load, in bounded time and without reading out of bounds.
TEST_F(SongEventsTest, RefusesCorruptTables) {
    // One event in cell 0: history slot 0, cell slot 1, free slots 2..17 (64 cells).
    const uint32_t cells = 64;
    // Offset of a slot in a table of 64 cells. The patches below use prev at +6 and next at +8
    // within a slot.
    auto slotAt = [&](uint32_t slot) { return CB::SlotOffset(cells, slot); };
    const uint32_t cell0 = CB::kCellsOffset;
    // The lists follow the cells' head, tail, count pattern: the history at kListsOffset and the
    // free list 8 bytes on.
    const uint32_t freeList = CB::kListsOffset + 8;
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> corrupt;
    };
    // Slots run from 0 to 17 here, so 18 and 500 are out of range. A count of 1000 with slot 1
    // linked to itself would loop without a bounded walk. Aiming cell 0's head at slot 0 puts the
    // history's slot in a cell as well.
    const Case cases[] = {
        {"cell head beyond the slots", [&](const fs::path& f) { zqtest::Patch16(f, cell0, 18); }},
        {"cell tail beyond the slots", [&](const fs::path& f) { zqtest::Patch16(f, cell0 + 2, 500); }},
        {"next beyond the slots",
         [&](const fs::path& f) {
             zqtest::Patch16(f, cell0 + 4, 2);
             zqtest::Patch16(f, slotAt(1) + 8, 0x7000);
         }},
        {"a cycle",
         [&](const fs::path& f) {
             zqtest::Patch16(f, cell0 + 4, 1000);
             zqtest::Patch16(f, slotAt(1) + 8, 1);
         }},
        {"count larger than the chain", [&](const fs::path& f) { zqtest::Patch16(f, cell0 + 4, 2); }},
        {"count smaller than the chain", [&](const fs::path& f) { zqtest::Patch16(f, freeList + 4, 3); }},
        {"count without a head", [&](const fs::path& f) { zqtest::Patch16(f, cell0, 0xFFFF); }},
        {"count without a tail", [&](const fs::path& f) { zqtest::Patch16(f, cell0 + 2, 0xFFFF); }},
        {"broken back link", [&](const fs::path& f) { zqtest::Patch16(f, slotAt(3) + 6, 7); }},
        {"a slot in two lists", [&](const fs::path& f) { zqtest::Patch16(f, cell0, 0); }},
        {"free list through a cell's slot",
         [&](const fs::path& f) {
             zqtest::Patch16(f, freeList, 1);
             zqtest::Patch16(f, freeList + 4, 17);
             zqtest::Patch16(f, slotAt(1) + 8, 3);
         }},
        {"history count beyond the slots", [&](const fs::path& f) { zqtest::Patch16(f, CB::kListsOffset + 4, 60000); }},
        {"more than 64 cells",
         [&](const fs::path& f) {
             zqtest::PatchBytes(f, 48, {9, 8});
         }},
        {"cluster size 0", [&](const fs::path& f) { zqtest::Patch32(f, 52, 0); }},
        {"cluster smaller than a payload", [&](const fs::path& f) { zqtest::Patch32(f, 52, 16383); }},
        {"cluster size beyond reason", [&](const fs::path& f) { zqtest::Patch32(f, 52, 0x80000000u); }},
        {"slots cut short", [&](const fs::path& f) { fs::resize_file(f, slotAt(17) + 31); }},
        {"more slots than the file holds", [&](const fs::path& f) { zqtest::Patch16(f, 50, 65535); }},
        {"header only", [&](const fs::path& f) { fs::resize_file(f, 63); }},
        {"cut inside the cells' lists", [&](const fs::path& f) { fs::resize_file(f, 100); }},
        {"empty", [&](const fs::path& f) { fs::resize_file(f, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(SongWithEvents({MakeEvent(0, 0, 5, 10)}), c.corrupt);
        EXPECT_FALSE(loaded);
        EXPECT_EQ(volume.lastResult, SongReadError);
        EXPECT_EQ(volume.song, nullptr);
        // Every refusal names the file and what is wrong with it.
        EXPECT_EQ(volume.lastDetail.subject, EventFile(1).string());
        EXPECT_FALSE(volume.lastDetail.reason.empty());
    }
    // A 100-byte file ends inside the lists. The reason gives the size found and the size needed,
    // which is the offset just past slot 17.
    Load(SongWithEvents({MakeEvent(0, 0, 5, 10)}), [](const fs::path& f) { fs::resize_file(f, 100); });
    EXPECT_EQ(volume.lastDetail.reason,
              "shorter than its lists and 18 event slots: 100 bytes of " + std::to_string(CB::SlotOffset(64, 18)));
}

// Positions and cluster numbers past what the card can hold make a table corrupt; the
// limits themselves are fine, and free slots may hold anything.
TEST_F(SongEventsTest, RefusesEventsPastTheCardsNumbers) {
    // One event in cell 0: history slot 0, cell slot 1, free slots from 2 (64 cells).
    auto slotAt = [](uint32_t slot) { return CB::SlotOffset(64, slot); };
    // Writes an event's flags (+2), first cluster (+12), start (+20) and length (+24) into one
    // slot.
    auto set = [](uint32_t firstCluster, uint32_t start, uint32_t length, uint8_t flags = 0) {
        return [=](const fs::path& f, uint32_t at) {
            zqtest::PatchBytes(f, at + 2, {flags});
            zqtest::Patch32(f, at + 12, firstCluster);
            zqtest::Patch32(f, at + 20, start);
            zqtest::Patch32(f, at + 24, length);
        };
    };
    struct Case {
        const char* what;
        uint32_t slot;
        std::function<void(const fs::path&, uint32_t)> patch;
        const char* problem;  // nullptr: loads
    };
    // Ends are checked against 2^32. 0xFFFFFF00 + 0x100 is exactly 2^32 and is refused, while an
    // end of 0xFFFFFFFF loads. Here a cluster holds 1024 blocks, so 1024 blocks from cluster 65535
    // fit and 1025 reach cluster 65536. Not-played events and free slots are not checked. The
    // message gives track and V-track counted from 1.
    const Case cases[] = {
        {"a cell's event ending at block 2^32", 1, set(0, 0xFFFFFF00u, 0x100),
         "event slot 1 (track 1, V-track 1) ends "
         "past block 2^32"},
        {"a history event ending past block 2^32", 0, set(0, 0xFFFFFFF0u, 0x20), "event slot 0"},
        {"a range marker ending past block 2^32", 0, set(0, 5, 0xFFFFFFFFu, CTakeEvent::kRangeMarker),
         "ends past block 2^32"},
        {"clusters past 65535", 1, set(65535, 0, 1025), "names clusters past cluster 65535"},
        {"a first cluster past 65535", 1, set(70000, 0, 1), "names clusters past cluster 65535"},
        {"ending at the last block", 1, set(0, 0xFFFFFFFFu - 10, 10), nullptr},
        {"the last cluster", 1, set(65535, 0, 1024), nullptr},
        {"a silent event far out", 1, set(90000, 0, 1, CTakeEvent::kNotPlayed), nullptr},
        {"garbage in a free slot", 2, set(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(SongWithEvents({MakeEvent(0, 0, 5, 10)}), [&](const fs::path& f) { c.patch(f, slotAt(c.slot)); });
        EXPECT_EQ(loaded, c.problem == nullptr);
        if (c.problem != nullptr) {
            EXPECT_EQ(volume.lastResult, SongReadError);
            EXPECT_THAT(volume.lastDetail.reason, ::testing::HasSubstr(c.problem));
            EXPECT_EQ(volume.lastDetail.subject, EventFile(1).string());
        }
    }
}

// Every event that names audio, in every list but the free one, keeps its clusters
// from a new take.
TEST_F(SongEventsTest, ClustersInUseCountEveryListButTheFreeOne) {
    CB::Event event = MakeEvent(0, 0, 0, 1500);  // two clusters of 8-bit blocks
    event.firstCluster = 7;
    CSong& s = Load(SongWithEvents({event}));
    ASSERT_TRUE(loaded);
    // ClustersInUse is one past the highest cluster any counted event reaches: first cluster 7
    // plus two clusters gives 9.
    EXPECT_EQ(s.ClustersInUse(), 9u);
    // Replaced in its cell, the take stays in the history (beside a range marker).
    CTakeEvent replacement;
    replacement.firstCluster = 2;
    replacement.length = 100;
    // NumberTakes sets takeCount from the history, and the increment gives the replacement a new
    // take number.
    s.NumberTakes();
    ++s.takeCount;
    ASSERT_TRUE(s.PutTake(replacement));
    // The replacement's cluster 2 lies below 9, and the replaced take stays in the history, so the
    // figure does not change.
    EXPECT_EQ(s.ClustersInUse(), 9u);

    // List 2 holding an event: its clusters count as well, unless it is silent.
    for (const uint8_t flags : {uint8_t{0}, CTakeEvent::kNotPlayed}) {
        Load(SongWithEvents({event}), [&](const fs::path& f) {
            const uint32_t free0 = CB::SlotOffset(64, 2);
            zqtest::PatchBytes(f, free0 + 2, {flags});
            zqtest::Patch32(f, free0 + 12, 40);
            zqtest::Patch32(f, free0 + 24, 10);
            // List 2, at kListsOffset + 16, gets head 2, tail 2 and count 1, making slot 2 its
            // event. That slot is patched to first cluster 40 and length 10, which gives 40 + 1 =
            // 41 when played and leaves 9 when silent.
            zqtest::PatchBytes(f, CB::kListsOffset + 16, {2, 0, 2, 0, 1, 0});
        });
        ASSERT_TRUE(loaded);
        EXPECT_EQ(volume.song->ClustersInUse(), flags == 0 ? 41u : 9u);
    }
}

TEST_F(SongEventsTest, EmptyTableWithoutSlots) {
    CB::Song song;
    song.slotCount = 0;
    song.events = {};
    CSong& s = Load(song, [](const fs::path& f) {
        // slotCount 0 cannot be asked of the builder (0 means "default"): cut the slots off.
        zqtest::Patch16(f, 50, 0);
        // The free list gets no head and no tail (0xFFFF each) and count 0. The file then ends
        // where the slots would begin.
        zqtest::PatchBytes(f, CB::kListsOffset + 8, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
        fs::resize_file(f, CB::SlotOffset(64, 0));
    });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(s.slotCount, 0);
    for (uint8_t o : s.occupied)
        EXPECT_EQ(o, 0);
    CTakeEvent event;
    event.track = 1;
    event.length = 3000;
    // With no slots a take has nowhere to go, so PutTake fails.
    EXPECT_FALSE(s.PutTake(event));
}

TEST_F(SongEventsTest, FindAtOrBeforeWalksFromEitherEnd) {
    CSong& s = Load(SongWithEvents({MakeEvent(0, 0, 10, 5), MakeEvent(0, 0, 20, 5), MakeEvent(0, 0, 30, 5),
                                    MakeEvent(0, 0, 40, 5), MakeEvent(0, 0, 50, 5)}));
    ASSERT_TRUE(loaded);
    const CEventList& list = s.cells[0];
    const struct {
        uint32_t position;
        int expectedStart;  // -1: none
    } cases[] = {{0, -1},  {9, -1},  {10, 10}, {11, 10}, {19, 10}, {20, 20},
                 {29, 20}, {31, 30}, {44, 40}, {49, 40}, {50, 50}, {1000000, 50}};
    for (const auto& c : cases) {
        const uint16_t slot = s.FindAtOrBefore(list, c.position);
        if (c.expectedStart < 0) {
            EXPECT_EQ(slot, kNoSlot) << c.position;
        } else {
            ASSERT_NE(slot, kNoSlot) << c.position;
            EXPECT_EQ(s.slots[slot].start, static_cast<uint32_t>(c.expectedStart)) << c.position;
        }
    }
    EXPECT_EQ(s.FindAtOrBefore(s.cells[1], 100), kNoSlot);
}

TEST_F(SongEventsTest, EqualStartsKeepTheirOrderOfInsertion) {
    CSong& s = Load(SongWithEvents({MakeEvent(0, 0, 10, 5, 1)}));
    ASSERT_TRUE(loaded);
    // InsertIntoCell keeps the cell ordered by start, placing a new event after those with an
    // equal start. Takes 2 and 3 follow take 1 at start 10, take 4 at start 5 becomes the head,
    // and the tail moves to take 3.
    for (uint16_t take : {2, 3}) {
        // AllocateSlot takes a slot from the free list and returns kNoSlot when none is left.
        const uint16_t slot = s.AllocateSlot();
        ASSERT_NE(slot, kNoSlot);
        s.slots[slot].start = 10;
        s.slots[slot].take = take;
        s.InsertIntoCell(s.cells[0], slot);
    }
    const uint16_t early = s.AllocateSlot();
    s.slots[early].start = 5;
    s.slots[early].take = 4;
    s.InsertIntoCell(s.cells[0], early);
    std::vector<uint16_t> takes;
    for (uint16_t slot = s.cells[0].head; slot != kNoSlot; slot = s.slots[slot].next) {
        takes.push_back(s.slots[slot].take);
    }
    EXPECT_EQ(takes, (std::vector<uint16_t>{4, 1, 2, 3}));
    EXPECT_EQ(s.slots[s.cells[0].tail].take, 3);
}

TEST_F(SongEventsTest, CellExtentLeavesOutSilentEvents) {
    CSong& s =
        Load(SongWithEvents({MakeEvent(0, 0, 100, 50), MakeEvent(0, 0, 20, 10, 1, CTakeEvent::kNotPlayed),
                             MakeEvent(0, 0, 300, 10, 1, CTakeEvent::kNotPlayed), MakeEvent(0, 1, 5, 5, 1, 0x20)}));
    ASSERT_TRUE(loaded);
    // CellExtent spans from the first played event's start to the last one's end: 100 to 150 here,
    // with the not-played events at 20 and 300 left out. Cell 1, holding only an event flagged
    // 0x20, gives {0, 0}, as do the empty cell 63 and index 64, one past the last cell.
    EXPECT_EQ(s.CellExtent(0), (CBlockRange{100, 150}));
    EXPECT_EQ(s.CellExtent(1), (CBlockRange{0, 0}));
    EXPECT_EQ(s.CellExtent(63), (CBlockRange{0, 0}));
    EXPECT_EQ(s.CellExtent(64), (CBlockRange{0, 0}));
}

// Takes are numbered 1, 2, 3 in history order, one number per run of equal take values
// as read, whatever those values are (0xFFFF included: it is a value like any other).
TEST_F(SongEventsTest, NumberTakesCountsRunsInTheHistory) {
    const struct {
        std::vector<uint16_t> read;
        std::vector<uint16_t> numbered;
    } cases[] = {
        {{5, 5, 9, 2, 2, 2}, {1, 1, 2, 3, 3, 3}},
        {{0xFFFF}, {1}},
        {{0xFFFF, 0xFFFF, 3}, {1, 1, 2}},
        {{4, 0xFFFF, 0xFFFF, 0}, {1, 2, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.read));
        std::vector<CB::Event> events;
        for (size_t i = 0; i < c.read.size(); ++i) {
            // Each event gets its own V-track of track 0, so the history keeps the given order.
            events.push_back(MakeEvent(0, static_cast<uint8_t>(i), 0, 1, c.read[i]));
        }
        CSong& s = Load(SongWithEvents(events));
        ASSERT_TRUE(loaded);
        s.NumberTakes();
        std::vector<uint16_t> takes;
        for (uint16_t slot = s.history.head; slot != kNoSlot; slot = s.slots[slot].next) {
            takes.push_back(s.slots[slot].take);
        }
        EXPECT_EQ(takes, c.numbered);
        // takeCount ends as the last number given, which is the count of runs.
        EXPECT_EQ(s.takeCount, c.numbered.back());
    }
}

// A played take of data type 1 starting at block 0 in cluster 7. Tests supply its take number
// through takeCount.
CTakeEvent NewTake(uint8_t track, uint8_t vtrack, uint32_t length) {
    CTakeEvent e;
    e.track = track;
    e.vtrack = vtrack;
    e.dataType = 1;
    e.firstCluster = 7;
    e.start = 0;
    e.length = length;
    return e;
}

TEST_F(SongEventsTest, PutTakeIntoAnEmptyCellTakesTwoSlots) {
    CSong& s = Load(SongWithEvents({MakeEvent(0, 0, 0, 10)}));
    ASSERT_TRUE(loaded);
    s.takeCount = 4;
    const uint16_t freeBefore = s.freeSlots.count;
    // Into an empty cell PutTake uses two free slots: a copy appended to the history and the
    // cell's single event, unlinked on both sides.
    ASSERT_TRUE(s.PutTake(NewTake(2, 3, 5000)));
    EXPECT_EQ(s.freeSlots.count, freeBefore - 2);
    const CTakeEvent& history = s.slots[s.history.tail];
    EXPECT_EQ(history.take, 4);
    EXPECT_EQ(history.length, 5000u);
    EXPECT_EQ(history.firstCluster, 7u);
    const CEventList& cell = s.cells[2 * 8 + 3];
    ASSERT_EQ(cell.count, 1);
    EXPECT_EQ(s.slots[cell.head].take, 4);
    EXPECT_EQ(s.slots[cell.head].flags, 0);
    EXPECT_EQ(s.slots[cell.head].prev, kNoSlot);
    EXPECT_EQ(s.slots[cell.head].next, kNoSlot);
}

TEST_F(SongEventsTest, PutTakeReplacesACellsContentAndMarksTheRange) {
    // Track 1, V-track 0 is cell 8, holding events at 200..300 and 9000..9100. Cell 9 holds the
    // neighbour.
    CSong& s = Load(SongWithEvents({MakeEvent(1, 0, 200, 100), MakeEvent(1, 0, 9000, 100), MakeEvent(1, 1, 0, 50)}));
    ASSERT_TRUE(loaded);
    s.takeCount = 2;
    const uint16_t freeBefore = s.freeSlots.count;
    const uint16_t historyBefore = s.history.count;
    // PutTake appends a range marker and then the history copy, frees the cell's old events and
    // takes one slot for the new cell event.
    ASSERT_TRUE(s.PutTake(NewTake(1, 0, 5000)));
    // A marker and a history copy taken, the cell's two events freed, one new cell event taken.
    EXPECT_EQ(s.freeSlots.count, freeBefore - 3 + 2);
    EXPECT_EQ(s.history.count, historyBefore + 2);
    const CTakeEvent& marker = s.slots[s.slots[s.history.tail].prev];
    EXPECT_EQ(marker.flags, CTakeEvent::kRangeMarker);
    EXPECT_EQ(marker.dataType, 0);
    EXPECT_EQ(marker.take, 2);
    EXPECT_EQ(marker.track, 1);
    EXPECT_EQ(marker.start, 0u);
    // The marker covers 0, where the new take starts, to 9100, where the cell's last old event
    // ended. It names no audio: data type 0 and cluster 0.
    EXPECT_EQ(marker.length, 9100u);
    EXPECT_EQ(marker.firstCluster, 0u);
    EXPECT_EQ(Starts(s, s.cells[8]), (std::vector<uint32_t>{0}));
    EXPECT_EQ(s.slots[s.cells[8].head].length, 5000u);
    EXPECT_EQ(Starts(s, s.cells[9]), (std::vector<uint32_t>{0}));  // the neighbour is untouched
    // The freed slots are at the end of the free list with start 0.
    EXPECT_EQ(s.slots[s.freeSlots.tail].start, 0u);
}

TEST_F(SongEventsTest, PutTakeFailsWhenTheSlotsRunOut) {
    // One event: history slot, cell slot, and one spare slot only.
    CSong& s = Load(SongWithEvents({MakeEvent(0, 0, 0, 10)}, 3));
    ASSERT_TRUE(loaded);
    // Cell 40 is empty and needs two slots, but only one is spare, so PutTake returns false.
    EXPECT_TRUE(s.PutTake(NewTake(5, 0, 100)) == false);
}

TEST_F(SongEventsTest, SavedTableReloadsAsItWasAndKeepsTheHeader) {
    CB::Song song = SongWithEvents({MakeEvent(1, 0, 200, 100), MakeEvent(3, 2, 10, 10)});
    CSong& s = Load(song);
    ASSERT_TRUE(loaded);
    const std::vector<uint8_t> original = zqtest::ReadBytes(EventFile(1));
    // Saving an unchanged table rewrites it byte for byte.
    ASSERT_TRUE(s.SaveEvents());
    EXPECT_EQ(zqtest::ReadBytes(EventFile(1)), original);  // an unchanged song saves byte for byte

    ASSERT_TRUE(s.PutTake(NewTake(1, 0, 3000)));
    ASSERT_TRUE(s.SaveEvents());
    const std::vector<uint8_t> saved = zqtest::ReadBytes(EventFile(1));
    // After a PutTake the file keeps its size and its 64-byte header. A fresh CSong built from the
    // same drive, folder and info reads the same lists back through LoadEvents.
    ASSERT_EQ(saved.size(), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 64, saved.begin()));
    CSong reloaded(s.drive, s.dataDirectory, s.info);
    ASSERT_TRUE(reloaded.LoadEvents());
    EXPECT_EQ(Starts(reloaded, reloaded.cells[8]), (std::vector<uint32_t>{0}));
    EXPECT_EQ(reloaded.history.count, s.history.count);
    EXPECT_EQ(reloaded.freeSlots.count, s.freeSlots.count);
}

TEST_F(SongEventsTest, ClearsTheSongInformationByteOfTheModelsLayout) {
    struct Case {
        const char* model;
        const char* file;
        size_t offset;
    };
    // ClearSongInformationByte writes 0 over one byte of the information file, chosen by model:
    // byte 113 of the older-named file for the four-track model, byte 120 of the newer-named file
    // for the other. Every other byte stays the same.
    const Case cases[] = {{"ZQ-D40", "SONGINFO.ZQ0", 113}, {"ZQ-B20", "SONGINF2.ZQ0", 120}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CB::Song song;
        song.modelName = c.model;
        CSong& s = Load(song);
        ASSERT_TRUE(loaded);
        const fs::path info = dir.path() / "Kyntel" / "Zq0" / "SONG0001.ZQ0" / c.file;
        std::vector<uint8_t> expected = zqtest::ReadBytes(info);
        // The byte is checked to be set beforehand, so the clear shows in the comparison.
        ASSERT_EQ(expected[c.offset], 0x5A);
        expected[c.offset] = 0;
        EXPECT_TRUE(ClearSongInformationByte(s));
        EXPECT_EQ(zqtest::ReadBytes(info), expected);
    }
}

TEST_F(SongEventsTest, ClearingFailsWithoutAFileToWrite) {
    CB::Song wrongName;
    wrongName.modelName = "ZQ-D40";
    wrongName.infoName = CB::Song::InfoName::New;  // readable, but the four-track model writes the older name
    CSong& s = Load(wrongName);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(ClearSongInformationByte(s));

    // An unknown model name makes the call fail as well, although the song loads.
    CB::Song unknown;
    unknown.modelName = "OTHER";
    CSong& u = Load(unknown);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(ClearSongInformationByte(u));
}

}  // namespace
