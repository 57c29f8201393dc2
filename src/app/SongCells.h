#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Cell.h"

namespace ZQLib::ZQ {
class CSong;
}

namespace ZQApp {

// Which cells of a loaded song the programs offer, to export and to import into.

// Tracks the song can use: as many as both its model and its take event table have (8
// for a model that is not known). A track the model does not have is never recorded by
// the recorder, and one the table does not have has no place for events. A table that
// does not lay its cells out 8 V-tracks to a track, the way the cell numbers count, has
// no usable track at all.
int UsableTrackCount(const ZQLib::ZQ::CSong& song);

// Whether the song has the cell: on one of its usable tracks.
bool IsAvailable(const ZQLib::ZQ::CSong& song, CCell cell);
// Whether the cell is available and holds take events.
bool IsRecorded(const ZQLib::ZQ::CSong& song, CCell cell);

// Why the song cannot give or take `target`, both cells of a pair ("cell 5/1 is beyond
// the song's 4 tracks"); an empty text when it can.
std::string UnavailableReason(const ZQLib::ZQ::CSong& song, const CCellOrPair& target);

// Every recorded cell, track by track and V-track by V-track within a track.
std::vector<CCell> RecordedCells(const ZQLib::ZQ::CSong& song);

// One on/off state per stereo pair, tracks 1-2 first.
using CPairStates = std::array<bool, kStereoPairCount>;

// The stereo links a recorder model sets up by default: none for ZQ-D40 and ZQ-C30,
// tracks 7-8 for ZQ-B20, tracks 5-6 and 7-8 for ZQ-A10; nothing for a model that is not
// known.
std::optional<CPairStates> ModelDefaultLinks(uint8_t model);

// The pairs whose link a song with `trackCount` usable tracks offers: tracks 1-2 always,
// 3-4 from 3 tracks, 5-6 from 5, 7-8 from 7.
CPairStates UsableLinks(int trackCount);

}  // namespace ZQApp
