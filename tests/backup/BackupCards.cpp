/*
 * Builds the card that the backup tests read, through the card builder. AddTake encodes a tone
 * take of kTakeBlocks blocks and appends it to a song's take data. AddEvents lays out repeated
 * events over a take. BuildBackupCard puts three songs together and writes them with CB::Build,
 * throwing the builder's error text when that fails. SongFolder gives the path of a song's folder
 * on such a card.
 */
#include "BackupCards.h"

#include <stdexcept>
#include <string>

#include "cardfs/CardBuilder.h"
#include "convert/ConvertFixture.h"

namespace backuptest {

namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

// The seed picks which tones are encoded, so each call with another seed gives a different take.
// The value AppendTake returns is passed to AddEvents as the event's take.
uint32_t AddTake(CB::Song& song, uint32_t seed, int width) {
    const zqtest::EncodedTake take = zqtest::EncodeTake(zqtest::Tones(kTakeBlocks, seed), width);
    return CB::AppendTake(song.takeData, take.blocks, static_cast<uint32_t>(width));
}

// `repeats` events in a row from `start`, each playing `length` blocks of the take from
// `offset`.
void AddEvents(CB::Song& song, uint8_t track, uint8_t vtrack, uint32_t take, uint32_t start, uint32_t length,
               uint32_t offset, uint32_t repeats) {
    for (uint32_t i = 0; i < repeats; ++i) {
        // Repeats are spaced kTakeBlocks apart whatever `length` is, so a shorter length leaves a
        // gap after each event. For example, from start 200 the repeat i = 2 begins at 200 + 2 ×
        // 3200 = 6600.
        song.events.push_back(CB::MakeEvent(track, vtrack, start + i * kTakeBlocks, length, take, offset));
    }
}

}  // namespace

void BuildBackupCard(const std::filesystem::path& root, uint32_t repeats) {
    CB::Song first;
    first.number = 1;
    first.name = "Night/Drive?";
    first.modelName = "ZQ-A10";
    first.rateCode = 1;
    first.dataType = 1;
    AddEvents(first, 0, 0, AddTake(first, 1, 8), 0, kTakeBlocks, 0, repeats);
    AddEvents(first, 2, 1, AddTake(first, 2, 8), 200, kTakeBlocks, 0, repeats);
    const uint32_t gapped = AddTake(first, 3, 8);
    const uint32_t half = kTakeBlocks / 2;
    // With half = 1600, the first event plays 1200 blocks from block 100 and ends at 1300. The
    // second starts at 1700 and plays the take's second half from offset 1600, so 400 silent
    // blocks lie between them.
    AddEvents(first, 4, 0, gapped, 100, half - 400, 0, repeats);
    AddEvents(first, 4, 0, gapped, 100 + half, half, half, repeats);

    CB::Song second;
    second.number = 2;
    second.name = "Four Track";
    second.modelName = "ZQ-D40";
    second.rateCode = 0;
    second.dataType = 2;
    AddEvents(second, 1, 0, AddTake(second, 5, 6), 50, kTakeBlocks, 0, repeats);

    CB::Song third;
    third.number = 3;
    third.name = "Empty";
    third.modelName = "ZQ-B20";

    CB::Card card;
    card.songs = {first, second, third};
    std::string error;
    if (!CB::Build(root.string(), card, &error)) {
        throw std::runtime_error(error);
    }
}

std::filesystem::path SongFolder(const std::filesystem::path& root, uint16_t number) {
    char name[16];
    // "%04u" pads to four digits, so song 2 gives SONG0002.ZQ0. The largest uint16_t gives
    // SONG65535.ZQ0, which still fits the 16 bytes with the terminator.
    std::snprintf(name, sizeof(name), "SONG%04u.ZQ0", static_cast<unsigned>(number));
    return root / "Kyntel" / "Zq0" / name;
}

}  // namespace backuptest
