#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cardfs/CardBuilder.h"

namespace zquitest {

namespace CB = ZQLib::ZQ::CardBuilder;

// A cell as the user names it: row (V-track) and track, both from 1.
struct RowTrack {
    int row;
    int track;
};

// A song whose take event table records audio in the given cells.
CB::Song SongWithCells(uint16_t number, const std::string& name, const std::string& model,
                       const std::vector<RowTrack>& recorded, uint8_t dataType = 1);

// The card the tests and the screenshot use:
//   song 1  "MY SONG"    ZQ-A10, MT1, cells recorded across all eight tracks
//   song 2  "FOUR TRACK" ZQ-D40, LV2, tracks 1–4
//   song 10 "LIVE TAKE"  ZQ-B20, MT2
//   song 12 "ODD MODEL"  a model that is not known
CB::Card DemoCard();

// The recorded cells of DemoCard's song 1.
std::vector<RowTrack> DemoSongOneCells();

}  // namespace zquitest
