#pragma once

namespace ZQWC {

// The track selection matrix: one column per track, one row per V-track. A cell's index
// is track × V-track count + V-track, both from 0, the same number the card uses.
inline constexpr int kTrackCount = 8;
inline constexpr int kVtrackCount = 8;
inline constexpr int kCellCount = kTrackCount * kVtrackCount;
inline constexpr int kStereoPairCount = kTrackCount / 2;

constexpr int CellIndex(int vtrack, int track) { return track * kVtrackCount + vtrack; }
constexpr int TrackOfCell(int cell) { return cell / kVtrackCount; }
constexpr int VtrackOfCell(int cell) { return cell % kVtrackCount; }

// Tracks 1–2, 3–4, 5–6 and 7–8 form stereo pairs.
constexpr int PartnerTrack(int track) { return track ^ 1; }
constexpr int PairOfTrack(int track) { return track / 2; }
constexpr int FirstTrackOfPair(int pair) { return pair * 2; }

// What GO does.
enum class EFunctionMode { Export = 0, Import = 1 };

}  // namespace ZQWC
