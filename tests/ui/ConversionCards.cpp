/*
 * Builds the cards for the conversion tests: one song, "CONVERT". Each readable cell gets its own
 * tones, encoded at 8 bits and appended to the song's take data, plus an event pointing at where
 * that take starts. Each unreadable cell gets an event pointing at kMissingCluster, where the card
 * holds no take data. Take numbers run from 1 across both lists.
 */
#include "ConversionCards.h"

#include "convert/ConvertFixture.h"

namespace zquitest {

namespace {

constexpr int kBitsPerSample = 8;  // MT1
constexpr uint32_t kMissingCluster = 60000;

// Cells are counted from 1 but MakeEvent takes indexes from 0, so one is subtracted from each.
// Cell {1, 5} becomes track 4, row 0. Every event is kAudioTakeBlocks long and starts at the
// song's beginning.
CB::Event TakeEvent(const RowTrack& cell, uint32_t firstCluster, uint16_t take) {
    CB::Event event = CB::MakeEvent(static_cast<uint8_t>(cell.track - 1), static_cast<uint8_t>(cell.row - 1), 0,
                                    kAudioTakeBlocks, firstCluster);
    event.take = take;
    return event;
}

}  // namespace

CB::Card AudioCard(const std::vector<RowTrack>& cells, const std::vector<RowTrack>& unreadable) {
    CB::Song song;
    song.number = 1;
    song.name = "CONVERT";
    song.modelName = "ZQ-C30";
    song.rateCode = 1;
    song.dataType = 1;
    uint16_t take = 1;
    for (const RowTrack& cell : cells) {
        // The take number is passed to Tones, so each cell's audio differs. The export test relies
        // on this when it expects different samples per file.
        const zqtest::EncodedTake encoded = zqtest::EncodeTake(zqtest::Tones(kAudioTakeBlocks, take), kBitsPerSample);
        const uint32_t first = CB::AppendTake(song.takeData, encoded.blocks, kBitsPerSample);
        song.events.push_back(TakeEvent(cell, first, take++));
    }
    for (const RowTrack& cell : unreadable) {
        song.events.push_back(TakeEvent(cell, kMissingCluster, take++));
    }
    CB::Card card;
    card.songs.push_back(song);
    return card;
}

}  // namespace zquitest
