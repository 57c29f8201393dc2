#include "cli/DemoCard.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cardfs/CardBuilder.h"
#include "cardfs/SongList.h"
#include "cli/DemoMusic.h"
#include "codec/BlockEncoder.h"
#include "codec/CodecState.h"

namespace ZQCard {

namespace {

namespace CB = ZQLib::ZQ::CardBuilder;
using Demo::EPart;

constexpr uint32_t kFramesPerBlock = 16;
constexpr double kSongBeats = 16;  // four bars

struct CTakePlan {
    EPart part;
    int variation = 0;
};

// An event: a stretch of a take, in beats, placed into a cell (tracks from 1).
struct CEventPlan {
    int track;
    int vtrack;
    int take;  // index into the song's takes
    double start = 0;
    double beats = kSongBeats;
    double takeOffset = -1;  // -1: the same as start, the take plays where it was recorded
};

struct CSongPlan {
    uint16_t number;
    const char* name;
    const char* model;
    uint8_t rateCode;
    uint8_t dataType;
    Demo::CGroove groove;
    std::vector<CTakePlan> takes;
    std::vector<CEventPlan> events;
};

std::vector<CSongPlan> DemoSongs() {
    using namespace ZQLib::ZQ;
    std::vector<CSongPlan> songs(4);

    // A minor, Am F C G: drums, bass, a stereo pair of chords and a melody punched in
    // from a second take, which also sits whole on V-track 2.
    CSongPlan& night = songs[0];
    night = {1, "Night Drive", "ZQ-A10", Rate44100, DataTypeMT1, {}, {}, {}};
    night.groove = {44100, 112, 57, {}, 4};
    night.groove.chords = {{0, true}, {8, false}, {3, false}, {10, false}};
    night.takes = {{EPart::Drums},       {EPart::Bass},      {EPart::ChordsLeft},
                   {EPart::ChordsRight}, {EPart::Melody, 0}, {EPart::Melody, 1}};
    night.events = {{1, 1, 0}, {2, 1, 1}, {3, 1, 2}, {4, 1, 3}, {5, 1, 4, 0, 8}, {5, 1, 5, 10, 6}, {5, 2, 5}};

    // D major on the four-track model: the melody starts in bar two and breaks off.
    CSongPlan& harbour = songs[1];
    harbour = {2, "Harbour Lights", "ZQ-D40", Rate48000, DataTypeMT2, {}, {}, {}};
    harbour.groove = {48000, 96, 50, {}, 4};
    harbour.groove.chords = {{0, false}, {9, true}, {5, false}, {7, false}};
    harbour.takes = {{EPart::Drums}, {EPart::Bass}, {EPart::Melody, 2}, {EPart::ChordsLeft}, {EPart::ChordsRight}};
    harbour.events = {{1, 1, 0}, {2, 1, 1}, {3, 1, 2, 4, 8}, {3, 1, 2, 13, 3}, {4, 1, 3}, {4, 2, 4}};

    // E minor: the drums drop out for half a bar; chords as a pair on tracks 7 and 8.
    CSongPlan& paper = songs[2];
    paper = {3, "Paper Moon", "ZQ-C30", Rate44100, DataTypeLV1, {}, {}, {}};
    paper.groove = {44100, 124, 52, {}, 4};
    paper.groove.chords = {{0, true}, {8, false}, {3, false}, {10, false}};
    paper.takes = {{EPart::Drums}, {EPart::Bass}, {EPart::Melody, 3}, {EPart::ChordsLeft}, {EPart::ChordsRight}};
    paper.events = {{1, 1, 0, 0, 6}, {1, 1, 0, 8, 8}, {2, 1, 1}, {3, 1, 2}, {7, 2, 3}, {8, 2, 4}};

    // F major, slow: bass and chords, a melody from bar two, drums on the last cell.
    CSongPlan& sunday = songs[3];
    sunday = {4, "Sunday Sketch", "ZQ-B20", Rate48000, DataTypeLV2, {}, {}, {}};
    sunday.groove = {48000, 88, 53, {}, 4};
    sunday.groove.chords = {{0, false}, {9, true}, {5, false}, {7, false}};
    sunday.takes = {{EPart::Bass}, {EPart::ChordsLeft}, {EPart::Melody, 1}, {EPart::Drums}};
    sunday.events = {{1, 1, 0}, {2, 1, 1}, {6, 4, 2, 4, 12}, {8, 8, 3}};
    return songs;
}

// The take's samples encoded block by block, as the recorder stores them.
std::vector<uint8_t> EncodeTake(const std::vector<int16_t>& samples, int width) {
    const size_t blockBytes = 2 * static_cast<size_t>(width);
    const size_t blocks = samples.size() / kFramesPerBlock;
    std::vector<uint8_t> encoded(blocks * blockBytes);
    ZQLib::ZQ::CEncoderState state;
    int32_t link = 0;
    for (size_t i = 0; i < blocks; ++i) {
        link = ZQLib::ZQ::encodeBlock(state, samples.data() + i * kFramesPerBlock, encoded.data() + i * blockBytes,
                                      link, width);
    }
    return encoded;
}

CB::Song BuildSong(const CSongPlan& plan) {
    CB::Song song;
    song.number = plan.number;
    song.name = plan.name;
    song.modelName = plan.model;
    song.rateCode = plan.rateCode;
    song.dataType = plan.dataType;
    const uint8_t width = ZQLib::ZQ::BitsPerSampleOfType(plan.dataType);
    std::vector<uint32_t> firstClusters;
    std::vector<uint32_t> takeBlocks;
    for (const CTakePlan& take : plan.takes) {
        const std::vector<int16_t> samples = Demo::RenderPart(plan.groove, take.part, take.variation);
        firstClusters.push_back(CB::AppendTake(song.takeData, EncodeTake(samples, width), width, song.clusterSize));
        takeBlocks.push_back(static_cast<uint32_t>(samples.size() / kFramesPerBlock));
    }
    for (const CEventPlan& planned : plan.events) {
        CB::Event event;
        event.track = static_cast<uint8_t>(planned.track - 1);
        event.vtrack = static_cast<uint8_t>(planned.vtrack - 1);
        event.take = static_cast<uint16_t>(planned.take + 1);
        event.firstCluster = firstClusters[static_cast<size_t>(planned.take)];
        event.start = plan.groove.Blocks(planned.start);
        event.takeOffset = plan.groove.Blocks(planned.takeOffset < 0 ? planned.start : planned.takeOffset);
        // Rounding must not carry an event past the end of its take.
        const uint32_t available = takeBlocks[static_cast<size_t>(planned.take)] - event.takeOffset;
        event.length = std::min(plan.groove.Blocks(planned.beats), available);
        song.events.push_back(event);
    }
    return song;
}

}  // namespace

bool WriteDemoCard(const std::string& root, std::string* error) {
    CB::Card card;
    for (const CSongPlan& plan : DemoSongs()) {
        card.songs.push_back(BuildSong(plan));
    }
    return CB::Build(root, card, error);
}

}  // namespace ZQCard
