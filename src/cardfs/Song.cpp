/*
 * Holds one song's take event table in memory: fixed-size slots chained into doubly linked lists
 * by slot number. The lists are a history, a free list, two further lists and one list per cell
 * (track × V-track). LoadEvents reads the whole table and checks it before it replaces the song's
 * state, and SaveEvents writes the lists and slots back little-endian from kListsOffset. The list
 * helpers move slots between the free list, the history and the cells while keeping each list's
 * head, tail, count and prev/next links in step. PutTake uses them to replace a cell's events with
 * one new take and to record the change in the history.
 */
#include "cardfs/Song.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "base/BinaryFileStream.h"
#include "cardfs/CardPath.h"
#include "cardfs/TakeDataFile.h"

namespace ZQLib::ZQ {

namespace {

// Fields are read in their order on the card. A short file leaves the stream not good, and the
// caller checks that once after all the reads.
void ReadList(CBinaryFileStream& stream, CEventList& list) {
    stream.ReadValue(list.head).ReadValue(list.tail).ReadValue(list.count).ReadValue(list.reserved);
}

void ReadSlot(CBinaryFileStream& stream, CTakeEvent& e) {
    stream.ReadValue(e.track).ReadValue(e.vtrack).ReadValue(e.flags).ReadValue(e.dataType);
    stream.ReadValue(e.take).ReadValue(e.prev).ReadValue(e.next).ReadValue(e.reserved1);
    stream.ReadValue(e.firstCluster).ReadValue(e.takeOffset).ReadValue(e.start).ReadValue(e.length);
    stream.ReadValue(e.reserved2);
}

// Little-endian, as the table lies on the card.
class CTableWriter {
public:
    void U8(uint8_t value) { bytes.push_back(value); }
    void U16(uint16_t value) {
        bytes.push_back(static_cast<uint8_t>(value));
        bytes.push_back(static_cast<uint8_t>(value >> 8));
    }
    // Low half first, so 0x12345678 is written as the bytes 78 56 34 12.
    void U32(uint32_t value) {
        U16(static_cast<uint16_t>(value));
        U16(static_cast<uint16_t>(value >> 16));
    }
    void List(const CEventList& list) {
        U16(list.head);
        U16(list.tail);
        U16(list.count);
        U16(list.reserved);
    }
    // 4 one-byte fields, 4 two-byte fields and 5 four-byte fields: 32 bytes per slot, in the order
    // ReadSlot reads them.
    void Slot(const CTakeEvent& e) {
        U8(e.track);
        U8(e.vtrack);
        U8(e.flags);
        U8(e.dataType);
        U16(e.take);
        U16(e.prev);
        U16(e.next);
        U16(e.reserved1);
        U32(e.firstCluster);
        U32(e.takeOffset);
        U32(e.start);
        U32(e.length);
        U32(e.reserved2);
    }
    std::vector<uint8_t> bytes;
};

// Cluster numbers are 16-bit: no event's audio lies past cluster 65535.
constexpr uint64_t kClusterNumberEnd = uint64_t{1} << 16;

// What CellList returns for a cell out of range, so callers always get a list to read.
const CEventList kEmptyList;

}  // namespace

CSong::CSong(std::string driveName, std::string dataDirectoryName, const CSongInfo& songInfo)
    : drive(std::move(driveName)),
      dataDirectory(std::move(dataDirectoryName)),
      info(songInfo),
      trackCount(songInfo.trackCount),
      vtrackCount(songInfo.vtrackCount) {}

std::string CSong::FolderPath() const {
    return ResolveCardPath(ResolveCardPath(drive, dataDirectory), {SongFolderName(info.number)});
}

std::string CSong::EventFilePath() const { return ResolveCardPath(FolderPath(), {TakeEventFile::kName}); }

bool CSong::LoadEvents(CResultDetail* problem) {
    const std::string path = EventFilePath();
    CBinaryFileStream stream(LittleEndian);
    // Returns false so that each check can end the load with `return refuse(...)`.
    auto refuse = [&](const std::string& reason) {
        if (problem != nullptr) {
            *problem = CResultDetail::Of(path, reason);
        }
        return false;
    };
    // A read that failed says the system's reason; one that ran out of file, `shortage`.
    auto refuseRead = [&](const std::string& shortage) {
        return refuse(stream.LastError() != 0 ? stream.LastErrorText() : shortage);
    };
    stream.Open(path, CBinaryFileStream::ModeRead);
    if (!stream.IsOpen()) {
        return refuseRead("cannot be opened");
    }
    uint8_t tableTracks = 0;
    uint8_t tableVtracks = 0;
    uint16_t tableSlots = 0;
    uint32_t tableClusterSize = 0;
    stream.seekg(TakeEventFile::kTrackCountOffset);
    stream.ReadValue(tableTracks).ReadValue(tableVtracks).ReadValue(tableSlots).ReadValue(tableClusterSize);
    // Computed in int, so even 255 × 255 = 65025 cells is counted exactly before the limit check.
    const int cellCount = int{tableTracks} * int{tableVtracks};
    if (!stream.good()) {
        return refuseRead("shorter than its header");
    }
    if (cellCount > kMaxCells) {
        return refuse("a table of " + std::to_string(cellCount) + " cells (at most 64)");
    }
    if (tableClusterSize < TakeEventFile::kMinClusterSize || tableClusterSize > TakeEventFile::kMaxClusterSize) {
        return refuse("a cluster size of " + std::to_string(tableClusterSize) + " bytes");
    }
    // A file shorter than its lists, cells and slots is refused before they are sized.
    const std::streamoff tableBytes =
        TakeEventFile::kCellsOffset + TakeEventFile::kListBytes * cellCount + TakeEventFile::kSlotBytes * tableSlots;
    const std::string tableText = "its lists and " + std::to_string(tableSlots) + " event slots";
    if (!stream.seekg(0, std::ios_base::end)) {
        return refuseRead("cannot be read to its end");
    }
    if (const std::streamoff length = stream.tellg(); length < tableBytes) {
        return refuse("shorter than " + tableText + ": " + std::to_string(length) + " bytes of " +
                      std::to_string(tableBytes));
    }

    // The table is read into a copy, so a refusal at any later step leaves this song as it was.
    // Only a table that passes every check is moved in.
    CSong loaded = *this;
    loaded.trackCount = tableTracks;
    loaded.vtrackCount = tableVtracks;
    loaded.slotCount = tableSlots;
    loaded.clusterSize = tableClusterSize;
    loaded.cells.assign(static_cast<size_t>(cellCount), CEventList{});
    loaded.slots.assign(tableSlots, CTakeEvent{});
    // Order: history, free list, list2, list3, each cell, then all slots, the same order
    // EventTableBytes writes.
    stream.seekg(TakeEventFile::kListsOffset);
    ReadList(stream, loaded.history);
    ReadList(stream, loaded.freeSlots);
    ReadList(stream, loaded.list2);
    ReadList(stream, loaded.list3);
    for (CEventList& cell : loaded.cells) {
        ReadList(stream, cell);
    }
    for (CTakeEvent& slot : loaded.slots) {
        ReadSlot(stream, slot);
    }
    if (!stream.good()) {
        return refuseRead("shorter than " + tableText);
    }
    // Chains are checked first for the history, the free list and each cell, before the bounds
    // check walks the lists.
    if (!loaded.HasSoundChains()) {
        return refuse("its event lists are broken");
    }
    if (const std::string bounds = loaded.EventBoundsProblem(); !bounds.empty()) {
        return refuse(bounds);
    }
    // Cells past cellCount stay 0. A cell is marked 1 when its list holds any event.
    loaded.occupied.fill(0);
    for (int cell = 0; cell < cellCount; ++cell) {
        loaded.occupied[static_cast<size_t>(cell)] = loaded.cells[static_cast<size_t>(cell)].count != 0 ? 1 : 0;
    }
    loaded.takeCount = 0;
    *this = std::move(loaded);
    return true;
}

template <typename Visit>
void CSong::ForEachEventInUse(Visit visit) const {
    // `seen` stops a walk at a slot it has already visited, so a cycle or a slot shared by two
    // lists is visited once. The count and IsValidSlot stop a walk at a broken link.
    std::vector<uint8_t> seen(slots.size(), 0);
    auto walk = [&](const CEventList& list) {
        uint16_t slot = list.head;
        for (uint32_t i = 0; i < list.count && IsValidSlot(slot) && seen[slot] == 0; ++i) {
            seen[slot] = 1;
            visit(slot);
            slot = slots[slot].next;
        }
    };
    // The free list is not walked: only events in use count.
    walk(history);
    walk(list2);
    walk(list3);
    for (const CEventList& cell : cells) {
        walk(cell);
    }
}

uint64_t CSong::ClusterEnd(const CTakeEvent& event) const {
    // Range markers and events that are not played occupy no clusters.
    if ((event.flags & CTakeEvent::kRangeMarker) != 0 || !event.IsPlayed()) {
        return 0;
    }
    // The reader takes every event's blocks at the song's width; of a song whose width
    // is not known, the widest blocks are assumed, so no cluster in use is missed.
    const uint8_t known = BitsPerSample(info);
    const uint32_t width = known != 0 ? known : 8;
    // One past the last cluster: firstCluster plus the clusters the blocks up to takeOffset +
    // length need, summed in 64 bits.
    return uint64_t{event.firstCluster} + TakeData::ClustersForBlocks(uint64_t{event.takeOffset} + event.length, width);
}

uint64_t CSong::ClustersInUse() const {
    uint64_t end = 0;
    // The largest end over all events in use; 0 when there are none.
    ForEachEventInUse([&](uint16_t slot) { end = std::max(end, ClusterEnd(slots[slot])); });
    return end;
}

std::string CSong::EventBoundsProblem() const {
    std::string problem;
    ForEachEventInUse([&](uint16_t slot) {
        const CTakeEvent& event = slots[slot];
        // Only the first problem found is reported; later events are skipped.
        if (!problem.empty()) {
            return;
        }
        const std::string which = "event slot " + std::to_string(slot) + " (track " + std::to_string(event.track + 1) +
                                  ", V-track " + std::to_string(event.vtrack + 1) + ")";
        // Summed in 64 bits: start 0xFFFFFF00 with length 0x200 goes past UINT32_MAX and is
        // refused, where a 32-bit sum would wrap to 0x100.
        if (uint64_t{event.start} + event.length > UINT32_MAX) {
            problem = which + " ends past block 2^32";
        } else if (ClusterEnd(event) > kClusterNumberEnd) {
            problem = which + " names clusters past cluster 65535";
        }
    });
    return problem;
}

bool CSong::HasSoundChains() const {
    // `owner` marks each claimed slot, so a slot found in two lists, or twice in one, fails.
    std::vector<uint8_t> owner(slots.size(), 0);
    auto sound = [&](const CEventList& list) {
        if (list.count == 0) {
            return true;  // an empty list, whatever its ends say
        }
        // More events than slots cannot form a chain without a repeat.
        if (list.head == kNoSlot || list.tail == kNoSlot || list.count > slots.size()) {
            return false;
        }
        uint16_t previous = kNoSlot;
        uint16_t slot = list.head;
        for (uint32_t i = 0; i < list.count; ++i) {
            // Each step needs a valid slot that no list has claimed yet and whose prev link points
            // at the slot before it.
            if (!IsValidSlot(slot) || owner[slot] != 0 || slots[slot].prev != previous) {
                return false;
            }
            owner[slot] = 1;
            previous = slot;
            slot = slots[slot].next;
        }
        // The walk must stop on the tail with no next slot, so a chain longer than its count also
        // fails.
        return previous == list.tail && slot == kNoSlot;
    };
    // list2 and list3 are not checked here.
    if (!sound(history) || !sound(freeSlots)) {
        return false;
    }
    return std::all_of(cells.begin(), cells.end(), sound);
}

std::vector<uint8_t> CSong::EventTableBytes() const {
    CTableWriter out;
    // Four fixed lists plus one per cell, then every slot.
    out.bytes.reserve(static_cast<size_t>(TakeEventFile::kListBytes) * (4 + cells.size()) +
                      static_cast<size_t>(TakeEventFile::kSlotBytes) * slots.size());
    out.List(history);
    out.List(freeSlots);
    out.List(list2);
    out.List(list3);
    for (const CEventList& cell : cells) {
        out.List(cell);
    }
    for (const CTakeEvent& slot : slots) {
        out.Slot(slot);
    }
    return std::move(out.bytes);
}

bool CSong::SaveEvents(CResultDetail* failure) const {
    CBinaryFileStream stream(LittleEndian);
    stream.Open(EventFilePath(), CBinaryFileStream::ModeUpdate);
    const std::vector<uint8_t> bytes = EventTableBytes();
    // Writing starts at kListsOffset, so the header before it keeps its bytes.
    stream.seekp(TakeEventFile::kListsOffset).WriteRaw(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const bool written = stream.good();
    // Close is checked too, because buffered bytes may fail only when they are flushed.
    if (stream.Close() && written) {
        return true;
    }
    if (failure != nullptr) {
        *failure =
            CResultDetail::Of(EventFilePath(), stream.LastError() != 0 ? stream.LastErrorText() : "cannot be written");
    }
    return false;
}

// Takes the free list's head, or kNoSlot when no slot is free.
uint16_t CSong::AllocateSlot() {
    if (freeSlots.IsEmpty()) {
        return kNoSlot;
    }
    const uint16_t slot = freeSlots.head;
    if (freeSlots.HasOneEvent()) {
        freeSlots.head = kNoSlot;
        freeSlots.tail = kNoSlot;
        freeSlots.count = 0;
    } else {
        freeSlots.head = slots[slot].next;
        slots[freeSlots.head].prev = kNoSlot;
        --freeSlots.count;
    }
    // Only the links are cleared; the caller overwrites the other fields.
    slots[slot].prev = kNoSlot;
    slots[slot].next = kNoSlot;
    return slot;
}

void CSong::StartList(CEventList& list, uint16_t slot) {
    slots[slot].prev = kNoSlot;
    slots[slot].next = kNoSlot;
    list.head = slot;
    list.tail = slot;
    list.count = 1;
}

void CSong::Append(CEventList& list, uint16_t slot) {
    CTakeEvent& event = slots[slot];
    if (list.IsEmpty()) {
        StartList(list, slot);
        return;
    }
    slots[list.tail].next = slot;
    event.prev = list.tail;
    event.next = kNoSlot;
    list.tail = slot;
    ++list.count;
}

void CSong::ReleaseSlot(uint16_t slot) {
    slots[slot].start = 0;
    Append(freeSlots, slot);
}

void CSong::AppendToHistory(uint16_t slot) { Append(history, slot); }

// False when the list is empty or the slot is not found. A head or tail slot is unlinked without a
// walk.
bool CSong::RemoveFromList(CEventList& list, uint16_t slot) {
    if (list.IsEmpty()) {
        return false;
    }
    if (list.HasOneEvent()) {
        if (list.head != slot) {
            return false;
        }
        list.head = kNoSlot;
        list.tail = kNoSlot;
        list.count = 0;
        return true;
    }
    CTakeEvent& event = slots[slot];
    if (slot == list.head) {
        list.head = event.next;
        slots[list.head].prev = kNoSlot;
    } else if (slot == list.tail) {
        list.tail = event.prev;
        slots[list.tail].next = kNoSlot;
    } else {
        uint16_t walk = list.head;
        // A middle slot is first found by walking from the head, at most count steps, before its
        // neighbours are relinked.
        for (uint32_t steps = 0; walk != slot; ++steps) {
            if (walk == kNoSlot || steps >= list.count) {
                return false;
            }
            walk = slots[walk].next;
        }
        slots[event.prev].next = event.next;
        slots[event.next].prev = event.prev;
    }
    --list.count;
    return true;
}

// In a list ordered by start, the last event starting at or before `position`, or kNoSlot when the
// list is empty or every event starts later.
uint16_t CSong::FindAtOrBefore(const CEventList& list, uint32_t position) const {
    if (list.IsEmpty()) {
        return kNoSlot;
    }
    if (list.HasOneEvent()) {
        return slots[list.head].start <= position ? list.head : kNoSlot;
    }
    if (slots[list.head].start > position) {
        return kNoSlot;
    }
    if (slots[list.tail].start <= position) {
        return list.tail;
    }
    // The answer lies strictly between head and tail: walk from the nearer end.
    const uint32_t fromHead = position - slots[list.head].start;
    const uint32_t toTail = slots[list.tail].start - position;
    if (fromHead >= toTail) {
        uint16_t slot = slots[list.tail].prev;
        for (uint32_t steps = 1; steps < list.count && slot != kNoSlot; ++steps) {
            if (slots[slot].start <= position) {
                return slot;
            }
            slot = slots[slot].prev;
        }
    } else {
        uint16_t slot = list.head;
        for (uint32_t steps = 1; steps < list.count && slot != kNoSlot; ++steps) {
            const uint16_t next = slots[slot].next;
            if (next == kNoSlot || slots[next].start > position) {
                return slot;
            }
            slot = next;
        }
    }
    return kNoSlot;
}

void CSong::InsertIntoCell(CEventList& list, uint16_t slot) {
    CTakeEvent& event = slots[slot];
    if (list.IsEmpty()) {
        StartList(list, slot);
        return;
    }
    // The new slot goes after the last event starting at or before it, so an equal start follows
    // the events already there.
    const uint16_t before = FindAtOrBefore(list, event.start);
    if (before == kNoSlot) {
        event.prev = kNoSlot;
        event.next = list.head;
        slots[list.head].prev = slot;
        list.head = slot;
    } else if (before == list.tail) {
        slots[list.tail].next = slot;
        event.prev = list.tail;
        event.next = kNoSlot;
        list.tail = slot;
    } else {
        const uint16_t after = slots[before].next;
        event.prev = before;
        event.next = after;
        slots[before].next = slot;
        slots[after].prev = slot;
    }
    ++list.count;
}

const CEventList& CSong::CellList(int cell) const {
    if (cell < 0 || cell >= CellCount()) {
        return kEmptyList;
    }
    return cells[static_cast<size_t>(cell)];
}

// The range from the earliest start to the latest end of the played events; a default CBlockRange
// when the cell has none.
CBlockRange CSong::CellExtent(int cell) const {
    const CEventList& list = CellList(cell);
    CBlockRange extent;
    bool any = false;
    if (list.IsEmpty()) {
        return extent;
    }
    uint16_t slot = list.head;
    for (uint32_t i = 0; i < list.count && IsValidSlot(slot); ++i) {
        const CTakeEvent& event = slots[slot];
        if (event.IsPlayed()) {
            if (!any || event.start < extent.first) {
                extent.first = event.start;
            }
            if (!any || event.End() > extent.last) {
                extent.last = event.End();
            }
            any = true;
        }
        slot = event.next;
    }
    return extent;
}

// Renumbers the takes from 1 along the history, counting up at each change: takes read as 7, 7, 3,
// 3, 9 become 1, 1, 2, 2, 3, and takeCount becomes 3.
void CSong::NumberTakes() {
    if (history.IsEmpty()) {
        takeCount = 0;
        return;
    }
    uint16_t counter = 0;
    uint16_t previousTake = 0;
    uint16_t slot = history.head;
    for (uint32_t i = 0; i < history.count && IsValidSlot(slot); ++i) {
        CTakeEvent& event = slots[slot];
        // The first event always starts take 1, whatever its take as read (0xFFFF too).
        if (i == 0 || event.take != previousTake) {
            ++counter;
        }
        previousTake = event.take;
        event.take = counter;
        slot = event.next;
    }
    takeCount = counter;
}

bool CSong::PutTake(const CTakeEvent& newEvent) {
    // Cell index is track × vtrackCount + vtrack: track 2, V-track 5 with 8 V-tracks gives cell
    // 21.
    const int cell = int{newEvent.track} * int{vtrackCount} + int{newEvent.vtrack};
    if (cell < 0 || cell >= CellCount()) {
        return false;
    }
    CEventList& list = cells[static_cast<size_t>(cell)];
    const bool hadContent = !list.IsEmpty();

    // A range marker spanning the old extent together with the new event goes into the history
    // before the new event, under the same take number.
    if (hadContent) {
        const CBlockRange extent = CellExtent(cell);
        const uint32_t markerStart = std::min(extent.first, newEvent.start);
        const uint32_t markerEnd = std::max(extent.last, newEvent.End());
        const uint16_t marker = AllocateSlot();
        if (marker == kNoSlot) {
            return false;
        }
        CTakeEvent& m = slots[marker];
        m = CTakeEvent{};
        m.track = newEvent.track;
        m.vtrack = newEvent.vtrack;
        m.flags = CTakeEvent::kRangeMarker;
        m.take = takeCount;
        m.start = markerStart;
        m.length = markerEnd - markerStart;
        AppendToHistory(marker);
    }

    CTakeEvent event = newEvent;
    event.take = takeCount;
    const uint16_t historySlot = AllocateSlot();
    if (historySlot == kNoSlot) {
        return false;
    }
    slots[historySlot] = event;
    AppendToHistory(historySlot);

    if (hadContent) {
        // The old slots are collected first, because RemoveFromList and ReleaseSlot rewrite the
        // next links the walk follows.
        std::vector<uint16_t> former;
        former.reserve(list.count);
        uint16_t slot = list.head;
        for (uint32_t i = 0; i < list.count && IsValidSlot(slot); ++i) {
            former.push_back(slot);
            slot = slots[slot].next;
        }
        for (uint16_t s : former) {
            RemoveFromList(list, s);
            ReleaseSlot(s);
        }
    }

    // The cell holds its own copy of the event in a separate slot from the history copy. The old
    // slots, now back on the free list, are available to this allocation.
    const uint16_t cellSlot = AllocateSlot();
    if (cellSlot == kNoSlot) {
        return false;
    }
    slots[cellSlot] = event;
    InsertIntoCell(list, cellSlot);
    return true;
}

}  // namespace ZQLib::ZQ
