// Feeds arbitrary bytes to a song as its take event table and loads it, then walks the
// loaded table the way the program does before it plays or changes anything: the
// occupied cells, every cell's extent, finds at or before positions in every cell and
// the numbering of the takes. Nothing is decoded or written, so a run is quick; the
// event_table harness is the slow one that also plays every cell and puts a take.
//
// Beyond memory safety, each walk is checked against what a loaded table promises:
// every list is a chain of slots inside the table and no slot is in two lists; a cell
// shows as occupied exactly when its list counts events; a cell's extent spans its
// played events; a find answers an event of that cell at or before the position, and
// on a cell sorted by start the last such event; the takes of the history are
// numbered 1, 2, 3 and so on without gaps.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "cardfs/CardPath.h"
#include "cardfs/ModelTable.h"
#include "cardfs/Song.h"
#include "cardfs/SongList.h"

using namespace ZQLib::ZQ;

namespace {

constexpr const char* kHarness = "event_table_load";
constexpr uint16_t kSongNumber = 1;

void Expect(bool condition, const char* what) {
    if (!condition) {
        zqfuzz::Finding(kHarness, what);
    }
}

// A card with one song folder; each input becomes the folder's event table.
struct Card {
    Card() : root(kHarness) {
        folder = root / (std::string(kDataDirectory) + "/" + SongFolderName(kSongNumber));
        zqfuzz::MakeFolders(folder);
        table = folder + "/" + TakeEventFile::kName;
        info.number = kSongNumber;
        info.model = ModelA10;
        const std::string_view model = GetModelName(ModelA10);
        std::copy(model.begin(), model.end(), info.modelName.begin());
        info.rateCode = Rate44100;
        info.dataType = DataTypeMT1;
        info.trackCount = GetModelTrackCount(ModelA10);
        info.vtrackCount = kVtracksPerTrack;
    }

    zqfuzz::CScratchFolder root;
    std::string folder;
    std::string table;
    CSongInfo info;
};

// The slots of a list from head to tail.
std::vector<uint16_t> Chain(const CSong& song, const CEventList& list) {
    std::vector<uint16_t> chain;
    if (list.IsEmpty()) {
        return chain;
    }
    uint16_t slot = list.head;
    while (chain.size() < list.count) {
        Expect(song.IsValidSlot(slot), "a list of a loaded table leads out of the table");
        chain.push_back(slot);
        slot = song.slots[slot].next;
    }
    Expect(chain.back() == list.tail && slot == kNoSlot, "a list of a loaded table does not end at its tail");
    return chain;
}

void CheckFinds(const CSong& song, const CEventList& list, const std::vector<uint16_t>& chain,
                const std::vector<int>& cellOf, int cell) {
    const bool sorted = std::is_sorted(
        chain.begin(), chain.end(), [&](uint16_t a, uint16_t b) { return song.slots[a].start < song.slots[b].start; });
    auto probe = [&](uint32_t position) {
        const uint16_t found = song.FindAtOrBefore(list, position);
        if (found != kNoSlot) {
            Expect(song.IsValidSlot(found) && cellOf[found] == cell, "a find answers an event of another list");
            Expect(song.slots[found].start <= position, "a find answers an event after the position");
        }
        if (sorted) {
            uint16_t last = kNoSlot;
            for (uint16_t slot : chain) {
                if (song.slots[slot].start <= position) {
                    last = slot;
                }
            }
            Expect(found == last, "a find in a sorted cell misses the last event at or before the position");
        }
    };
    probe(0);
    probe(UINT32_MAX);
    // Around the starts of a few events spread over the list; long lists are sampled
    // so that one input stays a matter of microseconds.
    constexpr size_t kSamples = 8;
    const size_t step = std::max<size_t>(1, chain.size() / kSamples);
    for (size_t i = 0; i < chain.size(); i += step) {
        const uint32_t start = song.slots[chain[i]].start;
        probe(start);
        if (start > 0) {
            probe(start - 1);
        }
        if (start < UINT32_MAX) {
            probe(start + 1);
        }
    }
}

void CheckExtent(const CSong& song, const std::vector<uint16_t>& chain, int cell) {
    CBlockRange expected;
    bool any = false;
    for (uint16_t slot : chain) {
        const CTakeEvent& event = song.slots[slot];
        if (event.IsPlayed()) {
            expected.first = any ? std::min(expected.first, event.start) : event.start;
            expected.last = any ? std::max(expected.last, event.End()) : event.End();
            any = true;
        }
    }
    const CBlockRange extent = song.CellExtent(cell);
    Expect(extent.first == expected.first && extent.last == expected.last,
           "a cell's extent is not the span of its played events");
}

void CheckTakeNumbers(CSong& song) {
    const std::vector<uint16_t> history = Chain(song, song.history);
    song.NumberTakes();
    uint16_t previous = 0;
    for (uint16_t slot : history) {
        const uint16_t take = song.slots[slot].take;
        Expect(take == previous || take == previous + 1, "the takes of the history are not numbered in steps of one");
        previous = take;
    }
    Expect(song.takeCount == previous, "the take count is not the last take's number");
    Expect(history.empty() || song.slots[history.front()].take == 1, "the first take is not number 1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Card card;
    zqfuzz::WriteWholeFile(card.table, data, size);
    CSong song(card.root.path(), std::string(kDataDirectory), card.info);
    if (!song.LoadEvents()) {
        return 0;
    }

    Expect(song.CellCount() <= kMaxCells, "a loaded table has more cells than can be shown");
    Expect(song.slots.size() == song.slotCount, "the slot count disagrees with the slots");
    // Which list holds each slot: -1 none, -2 the history, -3 the free list, else the cell.
    std::vector<int> cellOf(song.slots.size(), -1);
    auto claim = [&](const std::vector<uint16_t>& chain, int owner) {
        for (uint16_t slot : chain) {
            Expect(cellOf[slot] == -1, "a slot of a loaded table is in two lists");
            cellOf[slot] = owner;
        }
    };
    claim(Chain(song, song.history), -2);
    claim(Chain(song, song.freeSlots), -3);
    std::vector<std::vector<uint16_t>> cells;
    for (int cell = 0; cell < song.CellCount(); ++cell) {
        cells.push_back(Chain(song, song.CellList(cell)));
        claim(cells.back(), cell);
    }

    for (int cell = 0; cell < kMaxCells; ++cell) {
        const bool counted = cell < song.CellCount() && song.CellList(cell).count != 0;
        Expect(song.occupied[static_cast<size_t>(cell)] == (counted ? 1 : 0),
               "a cell shows occupied other than its list counts");
    }
    for (int cell = 0; cell < song.CellCount(); ++cell) {
        const std::vector<uint16_t>& chain = cells[static_cast<size_t>(cell)];
        CheckExtent(song, chain, cell);
        CheckFinds(song, song.CellList(cell), chain, cellOf, cell);
    }
    CheckTakeNumbers(song);
    return 0;
}
