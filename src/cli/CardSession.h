#pragma once

#include <string>

#include "cardfs/CardVolume.h"
#include "cli/CommandArguments.h"

namespace ZQCard {

// Opens a card folder for one command. Every step prints the failure's message itself
// and returns the exit status: 0, a result code, or ExitUsage.
class CCardSession {
public:
    // Validates the card at `root` and reads its song list.
    int OpenCard(const std::string& root);
    // OpenCard, then loads the song named by `songText` with its take event table.
    int OpenSong(const std::string& root, const std::string& songText);

    // Whether the loaded song has the cell (both cells of a pair): within the model's
    // tracks and within its take event table.
    bool HasCell(const CCellArgument& cell) const;
    // Tracks of the loaded song's model, as far as its take event table has them.
    int TrackCount() const;

    ZQLib::ZQ::CCardVolume volume;
};

}  // namespace ZQCard
