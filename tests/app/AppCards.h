#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/CardSession.h"
#include "cardfs/CardBuilder.h"
#include "support/TempDir.h"

namespace apptest {

// A card of two songs for the session's tests:
// - song 1, ZQ-A10 at 44.1 kHz, 8 bits per sample: cell 1/1 plays a take of 3000 blocks
//   from the song's start, cell 2/1 another of 3000 blocks from block 500;
// - song 2, ZQ-D40 (four tracks) at 48 kHz, 4 bits per sample, with nothing recorded.
class CardFixture {
public:
    CardFixture();

    // The folder of a song on the card ("SONG0001.ZQ0").
    std::filesystem::path SongFolder(uint16_t number) const;
    // Opens the card and the song in `session`; fails the test when they do not open.
    void Open(ZQApp::CCardSession& session, uint16_t song) const;

    zqtest::TempDir dir;
    std::filesystem::path card = dir.path() / "card";
    std::filesystem::path out = dir.path() / "out";
    // What the two cells of song 1 hold, as the encoder gave them.
    std::vector<int16_t> cell1Samples;
    std::vector<int16_t> cell2Samples;
};

}  // namespace apptest
