#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace clitest {

// Blocks of the takes on the test card: a little over one second at 44.1 kHz, so that
// every event is played.
inline constexpr uint32_t kTakeBlocks = 3200;

// A card with two songs, built by the card builder with takes encoded by the codec:
// - song 1 "Test Song", ZQ-A10, 44.1 kHz, MT1: cell 1/1 one event from block 0; a stereo
//   pair 3-4/2 with different tones, both one event from block 0; cell 5/1 two events
//   of one take with a gap of 400 blocks between them (starting at block 100);
// - song 2 "Four Track", ZQ-D40 (four tracks), 48 kHz, MT2: cell 2/1 one event from
//   block 50.
void BuildTestCard(const std::filesystem::path& root);

// A card whose song 1 (ZQ-A10, 44.1 kHz, MT1) has cell 1/1 play one short take over
// and over, `repeats` events in a row: a long export from little take data.
void BuildLongCard(const std::filesystem::path& root, uint32_t repeats);

// A mono or stereo RIFF WAVE file of `frames` frames whose samples are never read:
// the file is sparse, so a long one costs no disk space. Its audio is silence.
void WriteSparseWav(const std::filesystem::path& path, uint16_t channels, uint32_t rate, uint32_t frames);

}  // namespace clitest
