/*
 * Builds the demo card of the UI tests: each song gets one take event per recorded cell, with the
 * cell's 1-based row and track turned into 0-based indices.
 */
#include "UiCards.h"

namespace zquitest {

CB::Song SongWithCells(uint16_t number, const std::string& name, const std::string& model,
                       const std::vector<RowTrack>& recorded, uint8_t dataType) {
    CB::Song song;
    song.number = number;
    song.name = name;
    song.modelName = model;
    song.dataType = dataType;
    uint32_t start = 0;
    // Events start 100 apart in the order the cells are given; MakeEvent takes the track index
    // first and the row index second.
    for (const RowTrack& cell : recorded) {
        song.events.push_back(CB::MakeEvent(static_cast<uint8_t>(cell.track - 1), static_cast<uint8_t>(cell.row - 1),
                                            start, 2756));  // about a second at 44.1 kHz
        start += 100;
    }
    return song;
}

std::vector<RowTrack> DemoSongOneCells() {
    return {{1, 1}, {1, 2}, {2, 1}, {1, 3}, {1, 4}, {3, 4}, {1, 5}, {2, 5}, {1, 6}, {1, 7}, {1, 8}, {4, 7}, {6, 2}};
}

// Four songs numbered 1, 2, 10 and 12; the last argument of each is the song's data type.
CB::Card DemoCard() {
    CB::Card card;
    card.songs.push_back(SongWithCells(1, "MY SONG", "ZQ-A10", DemoSongOneCells(), 1));
    card.songs.push_back(SongWithCells(2, "FOUR TRACK", "ZQ-D40", {{1, 1}, {1, 2}, {2, 3}, {1, 4}}, 4));
    card.songs.push_back(SongWithCells(10, "LIVE TAKE", "ZQ-B20", {{1, 1}, {1, 7}, {1, 8}}, 2));
    card.songs.push_back(SongWithCells(12, "ODD MODEL", "XY-9000", {{1, 1}}, 1));
    return card;
}

}  // namespace zquitest
