/*
 * Opens a card and its songs in the session's one card volume, and chooses the song a card opens
 * with. OpenCard and OpenSong each return the volume's state after the load as a result.
 */
#include "app/CardSession.h"

#include "cardfs/CardPath.h"
#include "cardfs/SongList.h"

namespace ZQApp {

using namespace ZQLib::ZQ;

CResult CCardSession::OpenCard(const std::string& root) {
    volume_.song.reset();
    volume_.lastNote.Clear();
    volume_.drive = root;
    volume_.dataDirectory = std::string(kDataDirectory);
    volume_.LoadCard();
    return CResult::Of(volume_);
}

CResult CCardSession::OpenSong(uint16_t number) {
    volume_.LoadSong(number);
    return CResult::Of(volume_);
}

std::optional<uint16_t> CCardSession::FirstSong() const {
    if (!volume_.songList || volume_.songList->empty()) {
        return std::nullopt;
    }
    // The first readable entry in the list's order is taken; if none is readable, the list's first
    // entry is taken.
    for (const auto& [number, info] : *volume_.songList) {
        if (info.IsReadable()) {
            return number;
        }
    }
    return volume_.songList->begin()->first;
}

uint32_t CCardSession::SampleRate() const { return volume_.song ? ZQLib::ZQ::SampleRate(volume_.song->info) : 0; }

}  // namespace ZQApp
