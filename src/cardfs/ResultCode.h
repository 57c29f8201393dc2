#pragma once

#include <cstdint>
#include <string>

namespace ZQLib::ZQ {

// Outcome of an operation on the card volume. 0 is success, also after a conversion
// the user cancelled; 1 to 20 are failures, each with a fixed message.
enum EResultCode : int32_t {
    Ok = 0,
    NotSeriesCard = 1,
    CardReadError = 2,
    CardWriteError = 3,
    SongProtected = 4,
    SongListReadError = 5,
    SongReadError = 6,
    SongWriteError = 7,
    TrackReadError = 8,
    TrackWriteError = 9,
    WaveReadError = 10,
    WaveWriteError = 11,
    InvalidSongNumber = 12,
    NoFreeSpace = 13,
    ZeroChannels = 14,
    UnsupportedRate = 15,
    WaveTooShort = 16,
    EventAccessError = 17,
    EventLimit = 18,
    NotMacReadyDisk = 19,
    TrackDataTooLarge = 20,
};

// What a failure concerns, and so what else would fail alike: only the operation's own
// file or cell; the song (its take data cannot be opened, or it is busy: every cell of
// it fails alike); or the card (it is gone, not the recorder's, or its disk information
// or song folders cannot be read: every song fails alike). The code alone does not
// tell: "Can't read card." is said of the card's disk information and of one song's take
// data.
enum class EFailureScope : uint8_t {
    Operation,
    Song,
    Card,
};

// The message shown for a failure code; an empty text for 0 and for any code
// outside 1 to 20.
const char* GetResultMessage(int32_t code);

// The message of a failure on a song of `songRate` Hz (0 when not known). As above,
// except that a refused sampling frequency names the song's own rate: "Sampling
// frequency is not 48kHz. Can't convert wave file to ZQ track." for a 48 kHz song; a
// 44.1 kHz song, and a song of unknown rate, get the table's text.
std::string GetResultMessage(int32_t code, uint32_t songRate);

}  // namespace ZQLib::ZQ
