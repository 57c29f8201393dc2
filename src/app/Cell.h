#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ZQApp {

// The cells of a song: one column per track, one row per V-track, as the recorder lays
// them out on every model.
inline constexpr int kTrackCount = 8;
inline constexpr int kVtrackCount = 8;
inline constexpr int kCellCount = kTrackCount * kVtrackCount;
// Tracks 1-2, 3-4, 5-6 and 7-8 form the stereo pairs.
inline constexpr int kStereoPairCount = kTrackCount / 2;

// One track and V-track of a song, both from 0. Its index, track * 8 + V-track (0 to
// 63), is the card's own cell number: the one list of cells the conversions work through
// and every list of cells in the programs use it.
struct CCell {
    int track = 0;
    int vtrack = 0;

    static constexpr CCell FromIndex(int index) { return {index / kVtrackCount, index % kVtrackCount}; }
    constexpr int Index() const { return track * kVtrackCount + vtrack; }
    // The cell of the other track of the same stereo pair, in the same V-track.
    constexpr CCell Partner() const { return {track ^ 1, vtrack}; }
    // The stereo pair the track belongs to: 0 for tracks 1-2 ... 3 for tracks 7-8.
    constexpr int Pair() const { return track / 2; }
    constexpr bool IsValid() const { return track >= 0 && track < kTrackCount && vtrack >= 0 && vtrack < kVtrackCount; }
    // As the user names it: track and V-track from 1, "3/2".
    std::string Text() const;

    constexpr bool operator==(const CCell&) const = default;
};

// The first track of stereo pair `pair` (0 for tracks 1-2 ... 3 for tracks 7-8): the
// pair's odd-numbered track, counted from 1.
constexpr int FirstTrackOfPair(int pair) { return pair * 2; }

// What one wave file holds: one cell, or the two cells of a stereo pair in one V-track,
// the pair's odd-numbered track (from 1) on the left.
struct CCellOrPair {
    CCell cell;  // of a pair: its left cell, on the odd-numbered track
    bool paired = false;

    static constexpr CCellOrPair Single(CCell cell) { return {cell, false}; }
    // The pair that `cell` belongs to, whichever of its two cells it is.
    static constexpr CCellOrPair PairOf(CCell cell) { return {{cell.track & ~1, cell.vtrack}, true}; }
    // The target of a list of card cell numbers: one cell, or the two cells of one pair
    // in either order; nothing for anything else.
    static std::optional<CCellOrPair> FromIndices(std::span<const uint8_t> cells);

    constexpr CCell Left() const { return cell; }
    // The right channel's cell: a pair's partner; for a single cell, the cell's partner
    // all the same (no channel plays it).
    constexpr CCell Right() const { return cell.Partner(); }
    constexpr int ChannelCount() const { return paired ? 2 : 1; }
    // The card cell numbers, ascending, as the conversions take them.
    std::vector<uint8_t> Indices() const;
    // As the user names it: "3/2", or "3-4/2" for a pair.
    std::string Text() const;

    constexpr bool operator==(const CCellOrPair&) const = default;
};

}  // namespace ZQApp
