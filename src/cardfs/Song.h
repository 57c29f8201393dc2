#pragma once

#include <array>
#include <cstdint>
#include <ios>
#include <string>
#include <vector>

#include "base/BlockRange.h"
#include "base/ResultDetail.h"
#include "cardfs/SongList.h"

namespace ZQLib::ZQ {

inline constexpr uint16_t kNoSlot = 0xFFFF;
inline constexpr int kMaxCells = 64;

// A list of event slots, linked through the slots' prev and next numbers.
struct CEventList {
    uint16_t head = kNoSlot;
    uint16_t tail = kNoSlot;
    uint16_t count = 0;
    uint16_t reserved = 0;

    bool IsEmpty() const { return head == kNoSlot || tail == kNoSlot || count == 0; }
    bool HasOneEvent() const { return head == tail || count == 1; }
};

// One event slot of the take event table.
struct CTakeEvent {
    static constexpr uint8_t kRangeMarker = 0x80;  // written into the history when a take replaced a cell
    static constexpr uint8_t kNotPlayed = 0x20;    // holds no audio: silence, left out of extents

    uint8_t track = 0;
    uint8_t vtrack = 0;
    uint8_t flags = 0;
    uint8_t dataType = 0;
    uint16_t take = 0;
    uint16_t prev = kNoSlot;
    uint16_t next = kNoSlot;
    uint16_t reserved1 = 0;
    uint32_t firstCluster = 0;
    uint32_t takeOffset = 0;  // blocks from the take's first block to the event's
    uint32_t start = 0;       // timeline position of the event's first block
    uint32_t length = 0;      // blocks
    uint32_t reserved2 = 0;

    bool IsPlayed() const { return (flags & kNotPlayed) == 0; }
    uint32_t End() const { return start + length; }
};

// The layout of "TAKE_EVT.ZQ0".
namespace TakeEventFile {
inline constexpr const char* kName = "TAKE_EVT.ZQ0";
inline constexpr std::streamoff kTrackCountOffset = 48;
inline constexpr std::streamoff kListsOffset = 64;  // history, free, list 2, list 3
inline constexpr std::streamoff kCellsOffset = 96;
inline constexpr std::streamoff kListBytes = 8;
inline constexpr std::streamoff kSlotBytes = 32;
inline constexpr uint32_t kMinClusterSize = 16384;     // one cluster must hold a whole payload
inline constexpr uint32_t kMaxClusterSize = 1u << 22;  // far beyond any card's, bounds the buffers
}  // namespace TakeEventFile

// The current song: its listing and its take event table.
class CSong {
public:
    CSong(std::string drive, std::string dataDirectory, const CSongInfo& songInfo);

    // The song's folder on the card, resolved without regard to case.
    std::string FolderPath() const;

    // Reads "TAKE_EVT.ZQ0". A table whose lists are not sound chains (slot numbers out
    // of range, cycles, broken back links, counts that disagree with the chain, a slot
    // in two lists), whose cells exceed 64, whose cluster size cannot hold one
    // cluster's payload, or with an event in use that ends past 2^32 blocks or names
    // clusters past the last cluster number is refused: every later walk and every
    // position relies on it. `problem`, when given, says what was wrong.
    bool LoadEvents(CResultDetail* problem = nullptr);
    // Writes the lists and slots back, flushed; the 64-byte header is left as it is.
    // `failure`, when given, names the file and says why it could not be written.
    bool SaveEvents(CResultDetail* failure = nullptr) const;
    // The bytes SaveEvents writes at TakeEventFile::kListsOffset.
    std::vector<uint8_t> EventTableBytes() const;
    std::string EventFilePath() const;

    // One past the last cluster of the take data file that an event in use (in any
    // list but the free one) names: a new take starts there or later.
    uint64_t ClustersInUse() const;
    // One past the last cluster the event's audio lies in; 0 for a range marker or an
    // event that is not played, which name no audio.
    uint64_t ClusterEnd(const CTakeEvent& event) const;

    uint16_t AllocateSlot();
    void ReleaseSlot(uint16_t slot);
    void AppendToHistory(uint16_t slot);
    bool RemoveFromList(CEventList& list, uint16_t slot);
    void InsertIntoCell(CEventList& list, uint16_t slot);
    // The last event of the list whose start is at or before `position`, else kNoSlot.
    uint16_t FindAtOrBefore(const CEventList& list, uint32_t position) const;
    // Smallest start and largest end of the cell's played events; {0, 0} when none.
    CBlockRange CellExtent(int cell) const;
    void NumberTakes();
    // Places a new take event into its cell, replacing the cell's former content.
    // False when no slot is free; the song may then be partly changed.
    bool PutTake(const CTakeEvent& event);

    int CellCount() const { return static_cast<int>(cells.size()); }
    // The cell's list, or an empty list for a cell the table does not have.
    const CEventList& CellList(int cell) const;
    bool IsValidSlot(uint16_t slot) const { return slot < slots.size(); }

    std::string drive;
    std::string dataDirectory;
    CSongInfo info;
    std::array<uint8_t, kMaxCells> occupied{};
    uint32_t clusterSize = TakeEventFile::kMinClusterSize;
    uint8_t trackCount = 0;
    uint8_t vtrackCount = 0;
    CEventList history;
    CEventList freeSlots;
    CEventList list2;
    CEventList list3;
    std::vector<CEventList> cells;
    std::vector<CTakeEvent> slots;
    uint16_t slotCount = 0;
    uint16_t takeCount = 0;

private:
    // Makes `slot` the only event of an empty list.
    void StartList(CEventList& list, uint16_t slot);
    void Append(CEventList& list, uint16_t slot);
    bool HasSoundChains() const;
    // Calls `visit` with each slot in use: the history, lists 2 and 3 as far as they
    // are sound, and the cells.
    template <typename Visit>
    void ForEachEventInUse(Visit visit) const;
    // Why an event in use cannot be, or an empty text.
    std::string EventBoundsProblem() const;
};

}  // namespace ZQLib::ZQ
