#pragma once

#include <string>

#include "app/CardSession.h"

namespace ZQCard {

// Opening a card folder for one command. Each prints the failure's message itself, and
// the note of a song put right, and returns the exit status: 0, a result code, or
// ExitUsage.

// Validates the card at `root` and reads its song list.
int OpenCard(ZQApp::CCardSession& session, const std::string& root);
// OpenCard, then loads the song named by `songText` (as listed) with its take event
// table.
int OpenSong(ZQApp::CCardSession& session, const std::string& root, const std::string& songText);

}  // namespace ZQCard
