#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "base/ResultDetail.h"

namespace ZQLib::ZQ {

class CSong;

// Recording mode of a song's audio.
enum EDataType : uint8_t {
    DataTypeMT1 = 1,  // 8 bits per sample
    DataTypeMT2 = 2,  // 6
    DataTypeLV1 = 3,  // 5
    DataTypeLV2 = 4,  // 4
};

// Sample-rate code of a song.
enum ERateCode : uint8_t {
    Rate48000 = 0,
    Rate44100 = 1,
    Rate32000 = 2,
};

// One song as listed on the card.
struct CSongInfo {
    uint16_t number = 0;               // from the song folder's name
    std::array<char, 32> name{};       // as stored, not necessarily terminated
    uint8_t model = 4;                 // index into the model table
    std::array<char, 16> modelName{};  // as stored, 16th byte forced to 0
    uint8_t rateCode = 0xFF;           // ERateCode, anything else is unknown
    uint8_t dataType = 0;              // EDataType, anything else is unknown
    uint8_t trackCount = 0;
    uint8_t vtrackCount = 0;
    // Set for a song whose song-information file cannot be opened or read (too short, a
    // read error), or whose folder holds its take event table or take data but no
    // song-information file: the song is listed all the same, so that it does not vanish
    // unseen, with nothing known of it but its number; loading it fails with this reason.
    CResultDetail readError;

    bool IsReadable() const { return readError.Empty(); }
    // The name up to its first NUL, at most 32 characters.
    std::string NameText() const;
    std::string ModelNameText() const;
};

// Songs of a card, ascending by number; at most kMaxSongs entries.
using CSongList = std::map<uint16_t, CSongInfo>;

inline constexpr size_t kMaxSongs = 100;

// "SONG" + four digits + ".ZQ0".
std::string SongFolderName(uint16_t number);

// 48000, 44100, 32000, or 0 for an unknown code.
uint32_t SampleRate(const CSongInfo& info);
uint32_t SampleRateOfCode(uint8_t rateCode);

// 8, 6, 5, 4, or 0 for an unknown data type.
uint8_t BitsPerSample(const CSongInfo& info);
uint8_t BitsPerSampleOfType(uint8_t dataType);

// "MT1", "MT2", "LV1", "LV2", or an empty text.
const char* DataTypeName(uint8_t dataType);

// What reading the song list found besides the songs.
struct CSongListOutcome {
    CResultDetail failure;      // why the list could not be read
    size_t songsNotListed = 0;  // song folders past the kMaxSongs listed, left out
};

// Fills `list` from the song folders below `dataDirectoryPath`. A song whose files are
// damaged is listed as unreadable (CSongInfo::readError); only a data directory that
// cannot be listed fails the list (it is then left empty).
bool ReadSongList(const std::string& dataDirectoryPath, CSongList& list, CSongListOutcome* outcome = nullptr);

// Why song `number` is not to be had from `list`, naming the numbers it has as they are
// listed: "song 0009: the card has songs 0001-0004, 0007", "... has no songs".
CResultDetail UnknownSongDetail(const CSongList& list, uint32_t number);

// Clears the byte of the song-information file that an import resets, flushed. False
// when the file is missing, write-protected or cannot be written, and for a song of
// unknown model, which has no such file; `failure`, when given, then says which and why.
bool ClearSongInformationByte(const CSong& song, CResultDetail* failure = nullptr);
// Reads that byte from the file an import writes, opened for writing: false when the
// file is missing, write-protected or too short; `failure` then says which file and why.
bool ProbeSongInformationByte(const CSong& song, uint8_t& value, CResultDetail* failure = nullptr);
// Where that byte lies: the file an import writes and the byte's offset in it. False
// for a song of unknown model, which has no such file.
bool LocateSongInformationByte(const CSong& song, std::string& path, uint64_t& offset);

// Name of the song-information file written for a model ("SONGINFO.ZQ0" for the
// four-track model, "SONGINF2.ZQ0" for the others); empty for an unknown model.
const char* SongInformationFileNameForWriting(uint8_t model);

}  // namespace ZQLib::ZQ
