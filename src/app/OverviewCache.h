#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/Result.h"
#include "app/SongOverview.h"

namespace ZQApp {

// What a song's files look like now, to tell whether an overview made earlier still
// shows them: the take event table's length and the hash of all its bytes, and the take
// data file's length, modification time and identity. Takes only ever reach a song
// through both files (an import appends to the take data and rewrites the table; the
// recorder does the same), so a song whose stamp is unchanged plays as it did.
struct CSongStamp {
    uint64_t tableBytes = 0;
    uint64_t tableHash = 0;
    uint64_t dataBytes = 0;
    int64_t dataModified = 0;  // nanoseconds
    uint64_t dataDevice = 0;
    uint64_t dataInode = 0;

    bool operator==(const CSongStamp&) const = default;
};

// The stamp of the song in `songFolder`; nothing when its event table cannot be read
// (a song without take data has a stamp of its own).
std::optional<CSongStamp> StampSong(const std::string& songFolder);

// Overviews with peaks of the songs a program looked at, kept until their song changes
// (see CSongStamp). Safe to use from several threads; each computation runs in a card
// session of its own, so it may run on a worker thread while the program goes on.
class COverviewCache {
public:
    // The overview of song `number` on the card at `root` with `columns` peak columns:
    // the one kept when the song's files are as they were, else one computed now and
    // kept. A cell whose take data cannot be read keeps its failure in the overview, and
    // the result is the first such failure, each time the overview is given. A cancelled
    // computation leaves `overview` null and succeeds; a failure of the card, the song or
    // its whole take data file leaves it null.
    CResult Get(const std::string& root, uint16_t number, int columns, const CCancelFlag* cancel,
                std::shared_ptr<const CSongOverview>& overview);
    // Forgets every overview kept.
    void Clear();
    size_t Size() const;

private:
    struct Entry {
        std::string folder;
        int columns = 0;
        CSongStamp stamp;
        std::shared_ptr<const CSongOverview> overview;
        CResult result;  // of the computation: the first cell that failed, if one did
    };
    // Overviews kept at most: a few songs of a card looked at in turn.
    static constexpr size_t kEntries = 8;

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;  // most recently used last
};

}  // namespace ZQApp
