/*
 * Decides which cells of a loaded song can be used, from its model, its take event table and its
 * occupied flags. IsAvailable rests on UsableTrackCount, and IsRecorded, RecordedCells and
 * UnavailableReason rest on IsAvailable. Default and usable stereo links are given per pair.
 */
#include "app/SongCells.h"

#include <algorithm>

#include "cardfs/ModelTable.h"
#include "cardfs/Song.h"

namespace ZQApp {

using ZQLib::ZQ::CSong;

int UsableTrackCount(const CSong& song) {
    // A table with any other V-track count makes every cell unavailable.
    if (song.vtrackCount != kVtrackCount) {
        return 0;
    }
    // The song list gives an unknown model 8 tracks.
    const int model = song.info.trackCount;
    // A 4-track model with an 8-track table gives 4; a table of 6 tracks caps an 8-track model at
    // 6.
    return std::min({model, int{song.trackCount}, kTrackCount});
}

bool IsAvailable(const CSong& song, CCell cell) {
    return cell.IsValid() && cell.track < UsableTrackCount(song) && cell.Index() < song.CellCount();
}

bool IsRecorded(const CSong& song, CCell cell) {
    return IsAvailable(song, cell) && song.occupied[static_cast<size_t>(cell.Index())] != 0;
}

std::string UnavailableReason(const CSong& song, const CCellOrPair& target) {
    // A single cell is checked through Left alone; a pair needs both of its cells.
    if (IsAvailable(song, target.Left()) && (!target.paired || IsAvailable(song, target.Right()))) {
        return {};
    }
    const std::string name = "cell " + target.Text();
    if (song.vtrackCount != kVtrackCount) {
        return name + " cannot be used: the song's take event table has " + std::to_string(song.vtrackCount) +
               " V-tracks to a track, not " + std::to_string(kVtrackCount);
    }
    return name + " is beyond the song's " + std::to_string(UsableTrackCount(song)) + " tracks";
}

std::vector<CCell> RecordedCells(const CSong& song) {
    std::vector<CCell> cells;
    // The track loop is the outer one, so every V-track of track 1 comes before track 2.
    for (int track = 0; track < kTrackCount; ++track) {
        for (int vtrack = 0; vtrack < kVtrackCount; ++vtrack) {
            if (IsRecorded(song, {track, vtrack})) {
                cells.push_back({track, vtrack});
            }
        }
    }
    return cells;
}

std::optional<CPairStates> ModelDefaultLinks(uint8_t model) {
    using namespace ZQLib::ZQ;
    switch (model) {
    case ModelD40:
    case ModelC30:
        return CPairStates{false, false, false, false};
    case ModelB20:
        return CPairStates{false, false, false, true};
    case ModelA10:
        return CPairStates{false, false, true, true};
    default:
        return std::nullopt;
    }
}

// Worked example: 6 tracks give {true, true, true, false}, and only 7 or more link tracks 7-8.
CPairStates UsableLinks(int trackCount) { return CPairStates{true, trackCount >= 3, trackCount >= 5, trackCount > 6}; }

}  // namespace ZQApp
