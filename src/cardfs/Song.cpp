#include "cardfs/Song.h"

#include <algorithm>
#include <utility>

#include "cardfs/CardPath.h"
#include "wavefile/BinaryFileStream.h"

namespace ZQLib::ZQ {

namespace {

void ReadList(CBinaryFileStream& stream, CEventList& list) {
    stream.ReadValue(list.head).ReadValue(list.tail).ReadValue(list.count).ReadValue(list.reserved);
}

void WriteList(CBinaryFileStream& stream, const CEventList& list) {
    stream.WriteValue(list.head).WriteValue(list.tail).WriteValue(list.count).WriteValue(list.reserved);
}

void ReadSlot(CBinaryFileStream& stream, CTakeEvent& e) {
    stream.ReadValue(e.track).ReadValue(e.vtrack).ReadValue(e.flags).ReadValue(e.dataType);
    stream.ReadValue(e.take).ReadValue(e.prev).ReadValue(e.next).ReadValue(e.reserved1);
    stream.ReadValue(e.firstCluster).ReadValue(e.takeOffset).ReadValue(e.start).ReadValue(e.length);
    stream.ReadValue(e.reserved2);
}

void WriteSlot(CBinaryFileStream& stream, const CTakeEvent& e) {
    stream.WriteValue(e.track).WriteValue(e.vtrack).WriteValue(e.flags).WriteValue(e.dataType);
    stream.WriteValue(e.take).WriteValue(e.prev).WriteValue(e.next).WriteValue(e.reserved1);
    stream.WriteValue(e.firstCluster).WriteValue(e.takeOffset).WriteValue(e.start).WriteValue(e.length);
    stream.WriteValue(e.reserved2);
}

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

bool CSong::LoadEvents() {
    CBinaryFileStream stream(LittleEndian);
    stream.Open(ResolveCardPath(FolderPath(), {TakeEventFile::kName}), CBinaryFileStream::ModeRead);
    if (!stream.IsOpen()) {
        return false;
    }
    uint8_t tableTracks = 0;
    uint8_t tableVtracks = 0;
    uint16_t tableSlots = 0;
    uint32_t tableClusterSize = 0;
    stream.seekg(TakeEventFile::kTrackCountOffset);
    stream.ReadValue(tableTracks).ReadValue(tableVtracks).ReadValue(tableSlots).ReadValue(tableClusterSize);
    const int cellCount = int{tableTracks} * int{tableVtracks};
    if (!stream.good() || cellCount > kMaxCells || tableClusterSize < TakeEventFile::kMinClusterSize ||
        tableClusterSize > TakeEventFile::kMaxClusterSize) {
        return false;
    }
    // A file shorter than its lists, cells and slots is refused before they are sized.
    const std::streamoff tableBytes =
        TakeEventFile::kCellsOffset + TakeEventFile::kListBytes * cellCount + TakeEventFile::kSlotBytes * tableSlots;
    if (!stream.seekg(0, std::ios_base::end) || stream.tellg() < tableBytes) {
        return false;
    }

    CSong loaded = *this;
    loaded.trackCount = tableTracks;
    loaded.vtrackCount = tableVtracks;
    loaded.slotCount = tableSlots;
    loaded.clusterSize = tableClusterSize;
    loaded.cells.assign(static_cast<size_t>(cellCount), CEventList{});
    loaded.slots.assign(tableSlots, CTakeEvent{});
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
    if (!stream.good() || !loaded.HasSoundChains()) {
        return false;
    }
    loaded.occupied.fill(0);
    for (int cell = 0; cell < cellCount; ++cell) {
        loaded.occupied[static_cast<size_t>(cell)] = loaded.cells[static_cast<size_t>(cell)].count != 0 ? 1 : 0;
    }
    loaded.takeCount = 0;
    *this = std::move(loaded);
    return true;
}

bool CSong::HasSoundChains() const {
    std::vector<uint8_t> owner(slots.size(), 0);
    auto sound = [&](const CEventList& list) {
        if (list.count == 0) {
            return true;  // an empty list, whatever its ends say
        }
        if (list.head == kNoSlot || list.tail == kNoSlot || list.count > slots.size()) {
            return false;
        }
        uint16_t previous = kNoSlot;
        uint16_t slot = list.head;
        for (uint32_t i = 0; i < list.count; ++i) {
            if (!IsValidSlot(slot) || owner[slot] != 0 || slots[slot].prev != previous) {
                return false;
            }
            owner[slot] = 1;
            previous = slot;
            slot = slots[slot].next;
        }
        return previous == list.tail && slot == kNoSlot;
    };
    if (!sound(history) || !sound(freeSlots)) {
        return false;
    }
    return std::all_of(cells.begin(), cells.end(), sound);
}

bool CSong::SaveEvents() const {
    CBinaryFileStream stream(LittleEndian);
    stream.Open(ResolveCardPath(FolderPath(), {TakeEventFile::kName}), CBinaryFileStream::ModeUpdate);
    if (!stream.IsOpen()) {
        return false;
    }
    stream.seekp(TakeEventFile::kListsOffset);
    WriteList(stream, history);
    WriteList(stream, freeSlots);
    WriteList(stream, list2);
    WriteList(stream, list3);
    for (const CEventList& cell : cells) {
        WriteList(stream, cell);
    }
    for (const CTakeEvent& slot : slots) {
        WriteSlot(stream, slot);
    }
    const bool written = stream.good();
    return stream.Close() && written;
}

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
    const int cell = int{newEvent.track} * int{vtrackCount} + int{newEvent.vtrack};
    if (cell < 0 || cell >= CellCount()) {
        return false;
    }
    CEventList& list = cells[static_cast<size_t>(cell)];
    const bool hadContent = !list.IsEmpty();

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

    const uint16_t cellSlot = AllocateSlot();
    if (cellSlot == kNoSlot) {
        return false;
    }
    slots[cellSlot] = event;
    InsertIntoCell(list, cellSlot);
    return true;
}

}  // namespace ZQLib::ZQ
