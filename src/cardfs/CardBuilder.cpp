/*
 * Writes a card as a tree of files below a root: disk information in the data directory, then for
 * each song a folder with its song information, take event table and take data. Build walks the
 * Card and stores each file through WriteFile, stopping at the first failure. SongInformation and
 * EventTable turn a Song into byte images with fields at fixed offsets, multi-byte values
 * little-endian through Put16 and Put32. AppendTake is not called here; it lays out compressed
 * blocks in clusters for a Song's takeData.
 */
#include "cardfs/CardBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace ZQLib::ZQ::CardBuilder {

namespace fs = std::filesystem;

namespace {

// Marks a link that points at no slot: an empty list's head and tail, or the prev of a list's
// first slot and the next of its last.
constexpr uint16_t kNone = 0xFFFF;

// The stream is checked only after close, so a failed open, write or flush all end up as this one
// failure, whose message names only the path.
bool WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        if (error) {
            *error = "cannot write " + path.string();
        }
        return false;
    }
    return true;
}

// Low byte first: Put16(b, 50, 0x1234) stores 0x34 at 50 and 0x12 at 51; at + 1 must lie within b.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Copies at most `width` bytes and adds no terminator, so a shorter text leaves the zero fill
// after it; bytes past the end of `b` are dropped.
void PutText(std::vector<uint8_t>& b, size_t at, size_t width, const std::string& text) {
    for (size_t i = 0; i < width && i < text.size() && at + i < b.size(); ++i) {
        b[at + i] = static_cast<uint8_t>(text[i]);
    }
}

// A prefix test, since rfind from position 0 matches only there; such models get the other
// song-information offsets and a four-track table.
bool IsFourTrackModel(const std::string& modelName) { return modelName.rfind("ZQ-D40", 0) == 0; }

// A field beyond infoSize is left out: with infoSize 64 the name keeps only its first 16 bytes (48
// to 63), and rate, type and cleared byte are not written.
std::vector<uint8_t> SongInformation(const Song& song) {
    std::vector<uint8_t> bytes(song.infoSize, 0);
    const bool fourTrack = IsFourTrackModel(song.modelName);
    PutText(bytes, 32, 16, song.modelName);
    PutText(bytes, 48, 32, song.name);
    const size_t rateAt = fourTrack ? 80 : 96;
    const size_t typeAt = fourTrack ? 81 : 97;
    const size_t clearedAt = fourTrack ? 113 : 120;
    if (rateAt < bytes.size())
        bytes[rateAt] = song.rateCode;
    if (typeAt < bytes.size())
        bytes[typeAt] = song.dataType;
    if (clearedAt < bytes.size())
        bytes[clearedAt] = song.clearedByte;
    return bytes;
}

// A table in which every event sits in its cell's list (by start, stable) and has a
// copy in the history; the slots left over form the free list.
std::vector<uint8_t> EventTable(const Song& song) {
    // With both counts left at their defaults, a model not starting with ZQ-D40 gives 8 tracks
    // times 8 vtracks, so 64 cells.
    const uint8_t tracks = song.tableTracks != 0 ? song.tableTracks : (IsFourTrackModel(song.modelName) ? 4 : 8);
    const uint32_t cellCount = uint32_t{tracks} * song.tableVtracks;
    const size_t needed = song.events.size() * 2;
    // Two slots per event (its history copy and its cell copy) plus 16 free: 3 events give 22
    // slots.
    const uint32_t slotCount = song.slotCount != 0 ? song.slotCount : static_cast<uint32_t>(needed + 16);

    struct Slot {
        Event event;
        uint16_t prev = kNone;
        uint16_t next = kNone;
    };
    struct List {
        uint16_t head = kNone;
        uint16_t tail = kNone;
        uint16_t count = 0;
    };
    std::vector<Slot> slots(slotCount);
    List history, freeList;
    std::vector<List> cells(cellCount);
    uint32_t used = 0;
    // Links the slot at the list's tail; on an empty list prev becomes kNone and the slot is also
    // the head.
    auto append = [&](List& list, uint16_t slot) {
        slots[slot].prev = list.tail;
        slots[slot].next = kNone;
        if (list.count == 0) {
            list.head = slot;
        } else {
            slots[list.tail].next = slot;
        }
        list.tail = slot;
        ++list.count;
    };

    // A stable sort keeps events with equal starts in their input order within a cell; the history
    // below keeps the input order unsorted.
    std::vector<Event> ordered = song.events;
    std::stable_sort(ordered.begin(), ordered.end(), [](const Event& a, const Event& b) { return a.start < b.start; });
    // History copies take slots 0 to n-1 first; once the slots run out, the remaining events are
    // left out.
    for (const Event& e : song.events) {
        if (used >= slotCount)
            break;
        slots[used].event = e;
        append(history, static_cast<uint16_t>(used++));
    }
    // Cell index is track * tableVtracks + vtrack (track 1, vtrack 2 with 8 vtracks gives cell
    // 10); the first event outside the table ends the loop, so the events after it get no cell
    // copy either.
    for (const Event& e : ordered) {
        const uint32_t cell = uint32_t{e.track} * song.tableVtracks + e.vtrack;
        if (used >= slotCount || cell >= cellCount)
            break;
        slots[used].event = e;
        append(cells[cell], static_cast<uint16_t>(used++));
    }
    // Leftover slots are chained into the free list in index order.
    while (used < slotCount) {
        append(freeList, static_cast<uint16_t>(used++));
    }

    // The header takes 96 bytes, then 8 per cell and 32 per slot: 64 cells and 22 slots give 96 +
    // 512 + 704 = 1312 bytes.
    std::vector<uint8_t> bytes(SlotOffset(cellCount, slotCount), 0);
    for (size_t i = 0; i < 48; ++i) {
        bytes[i] = static_cast<uint8_t>(0xA5 ^ i);  // opaque header bytes, kept by every save
    }
    bytes[48] = tracks;
    bytes[49] = song.tableVtracks;
    Put16(bytes, 50, static_cast<uint16_t>(slotCount));
    Put32(bytes, 52, song.clusterSize);
    Put32(bytes, 56, 0x01234567);
    Put32(bytes, 60, 0x89ABCDEF);
    // Head, tail and count fill 6 of each 8-byte entry; the last 2 bytes stay zero.
    auto putList = [&](size_t at, const List& list) {
        Put16(bytes, at, list.head);
        Put16(bytes, at + 2, list.tail);
        Put16(bytes, at + 4, list.count);
    };
    putList(kListsOffset, history);
    putList(kListsOffset + 8, freeList);
    // The two unused lists are written empty, as head and tail 0xFFFF with count 0.
    putList(kListsOffset + 16, List{});
    putList(kListsOffset + 24, List{});
    for (uint32_t c = 0; c < cellCount; ++c) {
        putList(kCellsOffset + 8 * c, cells[c]);
    }
    // Free slots carry a default Event (take 1, all else 0), and a data type of 0 becomes the
    // song's; bytes 10, 11 and 28 to 31 of each slot stay zero.
    for (uint32_t s = 0; s < slotCount; ++s) {
        const size_t at = SlotOffset(cellCount, s);
        const Slot& slot = slots[s];
        const Event& e = slot.event;
        bytes[at] = e.track;
        bytes[at + 1] = e.vtrack;
        bytes[at + 2] = e.flags;
        bytes[at + 3] = e.dataType != 0 ? e.dataType : song.dataType;
        Put16(bytes, at + 4, e.take);
        Put16(bytes, at + 6, slot.prev);
        Put16(bytes, at + 8, slot.next);
        Put32(bytes, at + 12, e.firstCluster);
        Put32(bytes, at + 16, e.takeOffset);
        Put32(bytes, at + 20, e.start);
        Put32(bytes, at + 24, e.length);
    }
    return bytes;
}

}  // namespace

// Fields not given keep Event's defaults: flags 0, take 1, and data type 0, which means the
// song's.
Event MakeEvent(uint8_t track, uint8_t vtrack, uint32_t start, uint32_t length, uint32_t firstCluster,
                uint32_t takeOffset) {
    Event event;
    event.track = track;
    event.vtrack = vtrack;
    event.start = start;
    event.length = length;
    event.firstCluster = firstCluster;
    event.takeOffset = takeOffset;
    return event;
}

// Each cluster holds a whole number of blocks: 16368 bytes is 1364 blocks of 12 for 6 bits, 16380
// is 1638 of 10 for 5 bits, and 16384 bytes fit 16-byte and 8-byte blocks exactly.
uint32_t AppendTake(std::vector<uint8_t>& takeData, const std::vector<uint8_t>& blocks, uint32_t bitsPerSample,
                    uint32_t clusterSize) {
    const size_t blockBytes = 2 * bitsPerSample;
    const size_t payload = bitsPerSample == 6 ? 16368 : bitsPerSample == 5 ? 16380 : 16384;
    // Rounded up to a whole cluster: 20000 bytes with clusters of 16384 give first = 2 and are
    // padded to 32768; empty data gives 0.
    const size_t first = (takeData.size() + clusterSize - 1) / clusterSize;
    takeData.resize(first * clusterSize, 0);
    size_t cluster = first;
    size_t offset = 0;
    // Trailing bytes short of a whole block are dropped.
    for (size_t at = 0; at + blockBytes <= blocks.size(); at += blockBytes) {
        // A block never straddles clusters: with 6 bits the 1365th block starts the next cluster
        // at offset 0, and the cluster's tail after the payload stays zero.
        if (offset + blockBytes > payload) {
            ++cluster;
            offset = 0;
        }
        if (takeData.size() < (cluster + 1) * clusterSize) {
            takeData.resize((cluster + 1) * clusterSize, 0);
        }
        std::memcpy(takeData.data() + cluster * clusterSize + offset, blocks.data() + at, blockBytes);
        offset += blockBytes;
    }
    return static_cast<uint32_t>(first);
}

bool Build(const std::string& root, const Card& card, std::string* error) {
    std::error_code ec;
    const fs::path data = fs::path(root) / card.dataDirectory;
    fs::create_directories(data, ec);
    if (ec) {
        if (error)
            *error = "cannot make " + data.string();
        return false;
    }
    // The signature's bytes go at offset 0 of a 512-byte zero block, and the file is grown with
    // zeros to the signature's length when that is longer.
    std::vector<uint8_t> diskInfo(512, 0);
    PutText(diskInfo, 0, card.signature.size(), card.signature);
    diskInfo.resize(std::max<size_t>(card.signature.size(), 512));
    // Both writes the signature into DISKINF2.ZQ0 and the fixed "VEXT ZQ0" block into
    // DISKINFO.ZQ0; None writes neither.
    const bool writeNew = card.diskInfo == Card::DiskInfo::New || card.diskInfo == Card::DiskInfo::Both;
    const bool writeOld = card.diskInfo == Card::DiskInfo::Old || card.diskInfo == Card::DiskInfo::Both;
    if (writeNew && !WriteFile(data / "DISKINF2.ZQ0", diskInfo, error))
        return false;
    if (writeOld) {
        std::vector<uint8_t> old(512, 0);
        PutText(old, 0, 8, "VEXT ZQ0");
        if (!WriteFile(data / "DISKINFO.ZQ0", card.diskInfo == Card::DiskInfo::Both ? old : diskInfo, error)) {
            return false;
        }
    }

    for (const Song& song : card.songs) {
        char regular[16];
        // Song number modulo 10000, zero-padded to four digits: song 7 gives SONG0007.ZQ0; a
        // non-empty folderName replaces it.
        std::snprintf(regular, sizeof(regular), "SONG%04u.ZQ0", static_cast<unsigned>(song.number % 10000));
        const fs::path folder = data / (song.folderName.empty() ? std::string(regular) : song.folderName);
        fs::create_directories(folder, ec);
        if (ec) {
            if (error)
                *error = "cannot make " + folder.string();
            return false;
        }
        const std::vector<uint8_t> info = SongInformation(song);
        const bool fourTrack = IsFourTrackModel(song.modelName);
        // With Both, the real image goes to SONGINF2.ZQ0, and SONGINFO.ZQ0 gets a filler of 0x33
        // bytes of the same length.
        switch (song.infoName) {
        case Song::InfoName::ForModel:
            if (!WriteFile(folder / (fourTrack ? "SONGINFO.ZQ0" : "SONGINF2.ZQ0"), info, error))
                return false;
            break;
        case Song::InfoName::New:
            if (!WriteFile(folder / "SONGINF2.ZQ0", info, error))
                return false;
            break;
        case Song::InfoName::Old:
            if (!WriteFile(folder / "SONGINFO.ZQ0", info, error))
                return false;
            break;
        case Song::InfoName::Both:
            if (!WriteFile(folder / "SONGINF2.ZQ0", info, error))
                return false;
            if (!WriteFile(folder / "SONGINFO.ZQ0", std::vector<uint8_t>(info.size(), 0x33), error))
                return false;
            break;
        case Song::InfoName::None:
            break;
        }
        // Each file is optional; the take data is written exactly as given, even when it is empty.
        if (song.writeEventTable && !WriteFile(folder / "TAKE_EVT.ZQ0", EventTable(song), error))
            return false;
        if (song.writeTakeData && !WriteFile(folder / "TAKE_DAT.ZQ0", song.takeData, error))
            return false;
    }
    return true;
}

}  // namespace ZQLib::ZQ::CardBuilder
