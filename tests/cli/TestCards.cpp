/*
 * Builds the cards the CLI tests run against. AddTake encodes kTakeBlocks blocks of tones chosen
 * by a seed, appends them to a song's take data and returns the value the events then take as
 * their first cluster; events name tracks and v-tracks from 0. Build turns a builder failure into
 * a std::runtime_error carrying its message, which stops the test that called it. WriteSparseWav
 * writes an empty WAV, patches its two length fields and extends the file with a hole.
 */
#include "TestCards.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "cardfs/CardBuilder.h"
#include "convert/ConvertFixture.h"

namespace clitest {

namespace CB = ZQLib::ZQ::CardBuilder;

namespace {

CB::Event Event(uint8_t track, uint8_t vtrack, uint32_t firstCluster, uint32_t start, uint32_t length,
                uint32_t takeOffset = 0, uint16_t take = 1) {
    CB::Event event = CB::MakeEvent(track, vtrack, start, length, firstCluster, takeOffset);
    event.take = take;
    return event;
}

uint32_t AddTake(CB::Song& song, uint32_t seed, int width) {
    const zqtest::EncodedTake take = zqtest::EncodeTake(zqtest::Tones(kTakeBlocks, seed), width);
    // The width goes to both the encoder and the take data, so they agree: 8 in song 1 and the
    // long card, 6 in song 2.
    return CB::AppendTake(song.takeData, take.blocks, static_cast<uint32_t>(width));
}

void Build(const std::filesystem::path& root, const CB::Card& card) {
    std::string error;
    if (!CB::Build(root.string(), card, &error)) {
        throw std::runtime_error(error);
    }
}

}  // namespace

void BuildTestCard(const std::filesystem::path& root) {
    CB::Song first;
    first.number = 1;
    first.name = "Test Song";
    first.modelName = "ZQ-A10";
    first.rateCode = 1;
    first.dataType = 1;
    const uint32_t solo = AddTake(first, 1, 8);
    const uint32_t left = AddTake(first, 2, 8);
    const uint32_t right = AddTake(first, 4, 8);
    const uint32_t gapped = AddTake(first, 3, 8);
    const uint32_t half = kTakeBlocks / 2;
    first.events = {
        Event(0, 0, solo, 0, kTakeBlocks, 0, 1),
        Event(2, 1, left, 0, kTakeBlocks, 0, 2),
        Event(3, 1, right, 0, kTakeBlocks, 0, 2),
        Event(4, 0, gapped, 100, half, 0, 3),
        Event(4, 0, gapped, 100 + half + 400, half, half, 3),
    };

    CB::Song second;
    second.number = 2;
    second.name = "Four Track";
    second.modelName = "ZQ-D40";
    second.rateCode = 0;
    second.dataType = 2;
    second.events = {Event(1, 0, AddTake(second, 5, 6), 50, kTakeBlocks)};

    CB::Card card;
    card.songs = {first, second};
    Build(root, card);
}

void BuildLongCard(const std::filesystem::path& root, uint32_t repeats) {
    CB::Song song;
    song.number = 1;
    song.name = "Long Song";
    const uint32_t take = AddTake(song, 1, 8);
    for (uint32_t i = 0; i < repeats; ++i) {
        // Each event starts where the previous one ends: i × 3200 blocks.
        song.events.push_back(Event(0, 0, take, i * kTakeBlocks, kTakeBlocks));
    }
    CB::Card card;
    card.songs = {song};
    Build(root, card);
}

void WriteSparseWav(const std::filesystem::path& path, uint16_t channels, uint32_t rate, uint32_t frames) {
    const uint32_t dataBytes = frames * channels * 2u;
    zqtest::WriteWav(path, channels, rate, {});
    // The header of an empty file, patched to the full length, then the file extended
    // with a hole.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    auto put32 = [&](std::streamoff at, uint32_t value) {
        file.seekp(at);
        for (int i = 0; i < 4; ++i) {
            file.put(static_cast<char>(value >> (8 * i)));
        }
    };
    // The RIFF size at offset 4 is 36 plus the data length, the data chunk size at 40 is the data
    // length; stereo with 1000 frames gives 4000 and 4036.
    put32(4, 36 + dataBytes);
    put32(40, dataBytes);
    file.close();
    // Extending to 44 + dataBytes leaves a hole that reads as zeros, the silence promised.
    if (!file || ::truncate(path.c_str(), 44 + static_cast<off_t>(dataBytes)) != 0) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace clitest
