#pragma once

#include <cstdint>
#include <filesystem>

namespace backuptest {

// Blocks of one take on the backup test cards: a little over one second at 44.1 kHz.
inline constexpr uint32_t kTakeBlocks = 3200;

// A card of three songs, built by the card builder with takes encoded by the codec:
// - song 1 "Night/Drive?" (a name a file system refuses as it is), ZQ-A10, 44.1 kHz, MT1:
//   cell 1/1 from block 0; cell 3/2 from block 200; cell 5/1 two events with a gap, so
//   that with the model's default links the pair 5-6/1 is one file;
// - song 2 "Four Track", ZQ-D40, 48 kHz, MT2: cell 2/1 from block 50;
// - song 3 "Empty", ZQ-B20, nothing recorded.
// Every event plays its take `repeats` times in a row, so a larger number gives long
// files from little take data.
void BuildBackupCard(const std::filesystem::path& root, uint32_t repeats = 1);

// The song folders of that card on the card.
std::filesystem::path SongFolder(const std::filesystem::path& root, uint16_t number);

}  // namespace backuptest
