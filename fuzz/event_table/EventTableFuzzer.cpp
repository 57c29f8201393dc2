// Feeds arbitrary bytes to a song as its take event table, then does with the song
// what the program does with a loaded one: shows its cells, plays every cell over its
// extent from arbitrary take data, and puts a new take. A table from a card is user
// input: nothing may read out of bounds, crash or hang.
//
// This is the slow, thorough harness (hundreds of runs a second): each run loads a
// whole card and decodes audio. event_table_load fuzzes the load itself many times
// faster.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ScratchFolder.h"
#include "base/ChannelBlock.h"
#include "cardfs/CardBuilder.h"
#include "cardfs/CardPath.h"
#include "cardfs/CardVolume.h"
#include "cardfs/TakeDataFile.h"
#include "convert/TrackReader.h"

using namespace ZQLib::ZQ;

namespace {

// One card for the whole run; each input replaces its event table.
const zqfuzz::CScratchFolder& Card() {
    static const zqfuzz::CScratchFolder root("event_table");
    static const bool built = [] {
        CardBuilder::Song song;
        song.number = 1;
        song.takeData.assign(4 * 16384, 0);
        for (size_t i = 0; i < song.takeData.size(); ++i)
            song.takeData[i] = static_cast<uint8_t>(i * 131);
        CardBuilder::Card card;
        card.songs = {song};
        return CardBuilder::Build(root.path(), card);
    }();
    if (!built)
        std::abort();
    return root;
}

// Blocks played per cell at most, so that a table of huge extents stays quick.
constexpr uint32_t kMaxBlocks = 20000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zqfuzz::WriteWholeFile(Card() / "Kyntel/Zq0/SONG0001.ZQ0/TAKE_EVT.ZQ0", data, size);
    CCardVolume volume;
    volume.drive = Card().path();
    volume.dataDirectory = std::string(kDataDirectory);
    if (!volume.LoadCard() || !volume.LoadSong(1)) {
        return 0;
    }
    CSong& song = *volume.song;
    // The clusters a new take must keep clear of: walks every list in use.
    if (song.ClustersInUse() > (uint64_t{1} << 16)) {
        std::abort();  // a table naming clusters past the last one does not load
    }
    CTakeDataFile takeData;
    if (!takeData.OpenForReading(song))
        std::abort();
    CChannelBlock block(BitsPerSample(song.info));
    for (int cell = 0; cell < song.CellCount(); ++cell) {
        CBlockRange range = song.CellExtent(cell);
        range.first = 0;
        if (range.last > kMaxBlocks)
            range.last = kMaxBlocks;
        CTrackReader reader(song, takeData.Stream(), cell, range);
        for (uint32_t b = range.first; b < range.last && reader.ReadBlock(block); ++b) {
        }
        takeData.Stream()->clear();
    }
    song.NumberTakes();
    ++song.takeCount;
    CTakeEvent event;
    event.track = 1;
    event.length = 3000;
    song.PutTake(event);
    song.CellExtent(8);
    return 0;
}
