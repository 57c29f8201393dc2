#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ZQLib::ZQ::CardBuilder {

// One take event to place into a cell. Its history copy is written as well.
struct Event {
    uint8_t track = 0;   // from 0
    uint8_t vtrack = 0;  // from 0
    uint8_t flags = 0;
    uint8_t dataType = 0;  // 0: the song's
    uint16_t take = 1;
    uint32_t firstCluster = 0;
    uint32_t takeOffset = 0;
    uint32_t start = 0;
    uint32_t length = 0;
};

// An event of `length` blocks at timeline position `start` in the cell of `track` and
// `vtrack`, playing the take at `firstCluster` from block `takeOffset` on.
Event MakeEvent(uint8_t track, uint8_t vtrack, uint32_t start, uint32_t length, uint32_t firstCluster = 0,
                uint32_t takeOffset = 0);

struct Song {
    enum class InfoName { ForModel, New, Old, Both, None };

    uint16_t number = 1;
    std::string folderName;  // empty: the regular "SONGnnnn.ZQ0"
    std::string name = "SONG";
    std::string modelName = "ZQ-A10";
    uint8_t rateCode = 1;
    uint8_t dataType = 1;
    InfoName infoName = InfoName::ForModel;
    uint32_t infoSize = 128;     // length of the song-information file
    uint8_t clearedByte = 0x5A;  // value of the byte an import clears

    bool writeEventTable = true;
    uint8_t tableTracks = 0;  // 0: the model's track count
    uint8_t tableVtracks = 8;
    uint16_t slotCount = 0;  // 0: two per event and 16 spare
    uint32_t clusterSize = 16384;
    std::vector<Event> events;  // placed into their cells in start order, stable

    bool writeTakeData = true;
    std::vector<uint8_t> takeData;
};

struct Card {
    enum class DiskInfo { New, Old, Both, None };

    std::string dataDirectory = "Kyntel/Zq0";
    DiskInfo diskInfo = DiskInfo::New;
    std::string signature = "VEXT ZQ0";
    std::vector<Song> songs;
};

// Writes the whole card below `root` (made when missing). False, with a reason in
// `error` when given, when a file cannot be written.
bool Build(const std::string& root, const Card& card, std::string* error = nullptr);

// Lays out a take's compressed blocks in whole clusters at the end of `takeData` (which
// is first padded to a whole cluster) and returns the take's first cluster.
uint32_t AppendTake(std::vector<uint8_t>& takeData, const std::vector<uint8_t>& blocks, uint32_t bitsPerSample,
                    uint32_t clusterSize = 16384);

// Byte offsets of the take event file, for tests that corrupt it on purpose.
inline constexpr uint32_t kListsOffset = 64;  // history, free, list 2, list 3; 8 bytes each
inline constexpr uint32_t kCellsOffset = 96;
inline uint32_t SlotOffset(uint32_t cellCount, uint32_t slot) { return kCellsOffset + 8 * cellCount + 32 * slot; }

}  // namespace ZQLib::ZQ::CardBuilder
