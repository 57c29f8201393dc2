#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wavefile/BlockRange.h"
#include "cardfs/ResultCode.h"
#include "cardfs/Song.h"
#include "cardfs/SongList.h"

namespace ZQLib::ZQ {

// The one object through which a recorder card is reached: where the recorder's data
// lies, whether it is the recorder's own and writable, the song list, the current song,
// and the result of the last operation.
class CCardVolume {
public:
    CCardVolume();
    ~CCardVolume();
    CCardVolume(const CCardVolume&) = delete;
    CCardVolume& operator=(const CCardVolume&) = delete;

    // 0 when the card is the recorder's and writable, NotSeriesCard, or CardWriteError
    // for a read-only card. Does not touch lastResult and changes no byte.
    EResultCode Validate() const;
    // Reads the song list afresh; a read-only card is accepted.
    bool LoadCard();
    // Loads the song with that number and its take event table as the current song.
    bool LoadSong(uint16_t number);

    // The recorder's data directory on this card.
    std::string DataDirectoryPath() const;

    // Bytes the current user may still write on the volume holding `path`.
    static bool GetFreeSpace(const std::string& path, uint64_t& freeBytes);

    std::string drive;          // the card's root folder
    std::string dataDirectory;  // below the root: "Kyntel/Zq0"
    std::vector<uint8_t> selectedCells;
    std::unique_ptr<CSongList> songList;
    std::unique_ptr<CSong> song;
    std::unique_ptr<CBlockRange> range;
    EResultCode lastResult = Ok;

private:
    bool Fail(EResultCode code) {
        lastResult = code;
        return false;
    }
};

}  // namespace ZQLib::ZQ
