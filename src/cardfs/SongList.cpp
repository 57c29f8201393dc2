/*
 * Lists a card's songs from the song folders of its data directory. Each folder's song-information
 * file is read at the field offsets of its model's layout, and the rate, bit-depth and mode codes
 * found there are turned into values and names. Damage is kept to the one song: a folder whose
 * information cannot be opened or read is listed with only its number and a reason, and only a
 * directory that cannot be listed fails the whole list. The last three public functions find, read
 * or clear the one byte of the song-information file that an import resets, in the file named for
 * the song's model.
 */
#include "cardfs/SongList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/BinaryFileStream.h"
#include "cardfs/CardPath.h"
#include "cardfs/ModelTable.h"
#include "cardfs/Song.h"
#include "cardfs/TakeDataFile.h"

namespace ZQLib::ZQ {

namespace {

constexpr std::string_view kSongPrefix = "SONG";
constexpr std::string_view kSongExtension = ".ZQ0";
// Four characters of prefix, four digits and four of extension: the shortest name a song folder
// can have.
constexpr size_t kSongFolderNameLength = 12;
constexpr const char* kSongInformationNew = "SONGINF2.ZQ0";
constexpr const char* kSongInformationOld = "SONGINFO.ZQ0";

// Where the fields of a song-information file lie, by layout.
struct SongInformationLayout {
    std::streamoff rateCode;
    std::streamoff dataType;
    std::streamoff clearedByte;
};
constexpr SongInformationLayout kFourTrackLayout = {80, 81, 113};
constexpr SongInformationLayout kEightTrackLayout = {96, 97, 120};
constexpr std::streamoff kModelNameOffset = 32;
constexpr std::streamoff kSongNameOffset = 48;

// Any model but ModelD40 gets the second layout; the callers here reach this only after ruling out
// an unknown model.
const SongInformationLayout& LayoutOf(uint8_t model) {
    return model == ModelD40 ? kFourTrackLayout : kEightTrackLayout;
}

// The cast comes first: isdigit of a negative char value, which bytes above 127 give where char is
// signed, is undefined.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The song number of a folder name, or false when the name is not a song folder's.
bool ParseSongFolderName(std::string_view name, uint16_t& number) {
    // Prefix and extension match in any case, and a name may be longer than twelve, so
    // "song0007.zq0" and "SONG0007X.ZQ0" both pass.
    if (name.size() < kSongFolderNameLength || !EqualsIgnoringCase(name.substr(0, kSongPrefix.size()), kSongPrefix) ||
        !EqualsIgnoringCase(name.substr(name.size() - kSongExtension.size()), kSongExtension)) {
        return false;
    }
    const std::string_view digits = name.substr(kSongPrefix.size(), 4);
    // Only the first of the four characters must be a digit; later non-digits are skipped, so
    // "SONG12A4.ZQ0" gives 124 and "SONG1ABC.ZQ0" gives 1.
    if (!IsDigit(digits[0])) {
        return false;
    }
    unsigned value = 0;
    for (char c : digits) {
        if (IsDigit(c)) {
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
    }
    number = static_cast<uint16_t>(value);
    return true;
}

// ENOTDIR counts as well as ENOENT: a path through something that is no folder also means the file
// is absent.
bool IsMissing(int error) { return error == ENOENT || error == ENOTDIR; }

// Opens the song-information file of a folder for reading, the newer name first. When
// neither opens, `problem` names a file that is there but cannot be opened, and stays
// empty when the folder has none (or is no folder).
bool OpenSongInformation(const std::string& folder, CBinaryFileStream& stream, CResultDetail& problem) {
    stream.Open(ResolveCardPath(folder, {kSongInformationNew}), CBinaryFileStream::ModeRead);
    if (stream.IsOpen()) {
        return true;
    }
    if (!IsMissing(stream.LastError())) {
        problem = CResultDetail::Of(stream.GetFileName(), stream.LastErrorText());
    }
    // The failed open's error flags are cleared before the stream is reused for the second name.
    stream.clear();
    stream.Open(ResolveCardPath(folder, {kSongInformationOld}), CBinaryFileStream::ModeRead);
    if (stream.IsOpen()) {
        // The older name opened, so a failure to open the newer one is not reported.
        problem.Clear();
        return true;
    }
    if (problem.Empty() && !IsMissing(stream.LastError())) {
        problem = CResultDetail::Of(stream.GetFileName(), stream.LastErrorText());
    }
    return false;
}

bool ReadSongInformation(CBinaryFileStream& stream, CSongInfo& info) {
    stream.seekg(kModelNameOffset).ReadRaw(info.modelName.data(), 16);
    // Forced to end within the array, so the text handed on is bounded at 15 characters.
    info.modelName[15] = '\0';
    info.model = IdentifyModel(info.modelName.data());
    stream.seekg(kSongNameOffset).ReadRaw(info.name.data(), 32);
    if (info.model != ModelUnknown) {
        const SongInformationLayout& layout = LayoutOf(info.model);
        stream.seekg(layout.rateCode).ReadRaw(&info.rateCode, 1);
        stream.seekg(layout.dataType).ReadRaw(&info.dataType, 1);
        info.trackCount = GetModelTrackCount(info.model);
        info.vtrackCount = kVtracksPerTrack;
    } else {
        // Nothing more is known of such a song; it lists, but has no rate or mode.
        info.rateCode = 0xFF;
        info.dataType = 0;
        info.trackCount = 8;
        info.vtrackCount = kVtracksPerTrack;
    }
    // Checked once at the end: a read past the file's end leaves the stream not good, so an
    // eight-track file needs at least 98 bytes (its data-type byte is at 97), else the song is
    // unreadable.
    return stream.good();
}

// Why a song-information file that opened could not be read: the system's reason, or
// how short it is.
std::string UnreadableReason(CBinaryFileStream& stream) {
    if (stream.LastError() != 0) {
        return stream.LastErrorText();
    }
    // The failed read left the stream failed; without clearing it, the seek below would fail too.
    stream.clear();
    if (!stream.seekg(0, std::ios_base::end)) {
        return "too short";
    }
    const std::streamoff length = stream.tellg();
    // A 90-byte file gives "too short: 90 bytes"; an empty one gives "empty".
    return length == 0 ? std::string("empty") : "too short: " + std::to_string(length) + " bytes";
}

// Whether a song folder without song information holds the rest of a song: its take
// event table or its take data, which would otherwise go unseen.
bool HoldsSongData(const std::string& folder) {
    for (const char* name : {TakeEventFile::kName, TakeData::kName}) {
        struct stat info;
        // lstat means any entry of that name counts, including a link, whatever it points to.
        if (::lstat(ResolveCardPath(folder, {name}).c_str(), &info) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// strnlen stops at 32, because the stored name need not end in a NUL.
std::string CSongInfo::NameText() const { return std::string(name.data(), strnlen(name.data(), name.size())); }

std::string CSongInfo::ModelNameText() const {
    return std::string(modelName.data(), strnlen(modelName.data(), modelName.size()));
}

std::string SongFolderName(uint16_t number) {
    char text[16];
    // Kept to four digits: 12345 gives "SONG2345.ZQ0"; 16 bytes hold the 12 characters and the
    // NUL.
    std::snprintf(text, sizeof(text), "SONG%04u.ZQ0", static_cast<unsigned>(number % 10000));
    return text;
}

uint32_t SampleRateOfCode(uint8_t rateCode) {
    // Any other code gives 0, including 0xFF, which marks a song with no known rate.
    switch (rateCode) {
    case Rate48000:
        return 48000;
    case Rate44100:
        return 44100;
    case Rate32000:
        return 32000;
    default:
        return 0;
    }
}

uint32_t SampleRate(const CSongInfo& info) { return SampleRateOfCode(info.rateCode); }

uint8_t BitsPerSampleOfType(uint8_t dataType) {
    switch (dataType) {
    case DataTypeMT1:
        return 8;
    case DataTypeMT2:
        return 6;
    case DataTypeLV1:
        return 5;
    case DataTypeLV2:
        return 4;
    default:
        return 0;
    }
}

uint8_t BitsPerSample(const CSongInfo& info) { return BitsPerSampleOfType(info.dataType); }

const char* DataTypeName(uint8_t dataType) {
    switch (dataType) {
    case DataTypeMT1:
        return "MT1";
    case DataTypeMT2:
        return "MT2";
    case DataTypeLV1:
        return "LV1";
    case DataTypeLV2:
        return "LV2";
    default:
        return "";
    }
}

const char* SongInformationFileNameForWriting(uint8_t model) {
    if (model == ModelD40) {
        return kSongInformationOld;
    }
    // Every model number from ModelUnknown up counts as unknown and has no file to write.
    return model < ModelUnknown ? kSongInformationNew : "";
}

bool ReadSongList(const std::string& dataDirectoryPath, CSongList& list, CSongListOutcome* outcome) {
    CSongListOutcome unused;
    // With no outcome asked for, the results go to a local, so the code below can write them
    // unconditionally.
    CSongListOutcome& result = outcome != nullptr ? *outcome : unused;
    result = CSongListOutcome{};
    // Cleared first, so a failure below returns an empty list.
    list.clear();
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> entries;
    // The loop ends at the first error, which then fails the whole list.
    for (fs::directory_iterator it(dataDirectoryPath, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A coarse first filter; ParseSongFolderName makes the final decision below.
        if (name.size() > kSongPrefix.size() && EqualsIgnoringCase(name.substr(0, kSongPrefix.size()), kSongPrefix) &&
            IsDigit(name[kSongPrefix.size()])) {
            entries.push_back(name);
        }
    }
    if (error) {
        result.failure = CResultDetail::Of(dataDirectoryPath, error.message());
        return false;
    }
    // A stable order: the same card always lists the same songs.
    std::sort(entries.begin(), entries.end());

    for (const std::string& name : entries) {
        uint16_t number = 0;
        // Names with the same number, such as "song0001.zq0" beside "SONG0001.ZQ0", fill one
        // entry: the one listed later in sorted order replaces the earlier.
        if (!ParseSongFolderName(name, number)) {
            continue;
        }
        // What is left out follows the sorted names: once 100 distinct numbers are listed, each
        // further song folder is only counted, even one whose number is already listed.
        if (list.size() >= kMaxSongs) {
            ++result.songsNotListed;  // counted by name only: nothing more is read
            continue;
        }
        const std::string folder = (fs::path(dataDirectoryPath) / name).string();
        CBinaryFileStream stream(BigEndian);
        CSongInfo info;
        info.number = number;
        if (!OpenSongInformation(folder, stream, info.readError)) {
            // Neither file opened and no error was kept, so both are absent: the folder counts as
            // a song only if it holds take data.
            if (info.IsReadable() && HoldsSongData(folder)) {
                info.readError = CResultDetail::Of(folder, "no song information file");
            }
            // Listed when a file is there but cannot be opened, or when only the take files are
            // there.
            if (!info.IsReadable()) {
                list[number] = info;
            }
            continue;  // a folder without any of a song's files is not a song
        }
        // A file that cannot be read is that song's damage alone: the song is listed as
        // unreadable, and the card's other songs are listed as ever.
        if (!ReadSongInformation(stream, info)) {
            // A fresh entry, so nothing half-read from the file is kept beside the reason.
            CSongInfo unreadable;
            unreadable.number = number;
            unreadable.readError = CResultDetail::Of(stream.GetFileName(), UnreadableReason(stream));
            info = unreadable;
        }
        stream.Close();
        list[number] = info;
    }
    return true;
}

CResultDetail UnknownSongDetail(const CSongList& list, uint32_t number) {
    auto listed = [](uint32_t n) {
        char text[16];
        std::snprintf(text, sizeof(text), "%04u", static_cast<unsigned>(n));
        return std::string(text);
    };
    std::string ranges;
    // Walks the ascending map: {2, 3, 7} gives "0002-0003, 0007", and a lone number gives no
    // range.
    for (auto it = list.begin(); it != list.end();) {
        // A run of consecutive numbers is said as its first and last.
        auto last = it;
        while (std::next(last) != list.end() && std::next(last)->first == last->first + 1) {
            ++last;
        }
        ranges += (ranges.empty() ? "" : ", ") + listed(it->first);
        if (last != it) {
            ranges += "-" + listed(last->first);
        }
        it = std::next(last);
    }
    // "song" is used for one listed number and "songs" for more, so {5} gives "the card has song
    // 0005".
    const std::string songs = list.empty()       ? std::string("no songs")
                              : list.size() == 1 ? "song " + ranges
                                                 : "songs " + ranges;
    return CResultDetail::Of("song " + listed(number), "the card has " + songs);
}

namespace {

// Opens the song-information file that an import writes, for update.
bool OpenSongInformationForUpdate(const CSong& song, CBinaryFileStream& stream) {
    // An unknown model has no file: false is returned without opening, which leaves the stream's
    // file name empty, and the callers read that emptiness as this case.
    const char* fileName = SongInformationFileNameForWriting(song.info.model);
    if (*fileName == '\0') {
        return false;
    }
    // Opened for update, so a file that is missing or write-protected fails here even when it is
    // only read.
    stream.Open(ResolveCardPath(song.FolderPath(), {fileName}), CBinaryFileStream::ModeUpdate);
    return stream.IsOpen();
}

}  // namespace

bool ClearSongInformationByte(const CSong& song, CResultDetail* failure) {
    CBinaryFileStream stream(BigEndian);
    const bool opened = OpenSongInformationForUpdate(song, stream);
    const uint8_t cleared = 0;
    if (opened) {
        // One zero byte at the layout's offset: 113 in SONGINFO.ZQ0 for ModelD40, 120 in
        // SONGINF2.ZQ0 for the other known models.
        stream.seekp(LayoutOf(song.info.model).clearedByte).WriteRaw(&cleared, 1);
    }
    const bool written = opened && stream.good();
    // Close runs in every case and its result counts too, so a failure that shows only when the
    // file is closed still fails the call.
    if (stream.Close() && written) {
        return true;
    }
    if (failure != nullptr) {
        *failure = stream.GetFileName().empty()
                       ? CResultDetail::Of(song.FolderPath(), "model not known: no song-information file to write")
                       : CResultDetail::Of(stream.GetFileName(),
                                           stream.LastError() != 0 ? stream.LastErrorText() : "cannot be written");
    }
    return false;
}

bool LocateSongInformationByte(const CSong& song, std::string& path, uint64_t& offset) {
    const char* fileName = SongInformationFileNameForWriting(song.info.model);
    if (*fileName == '\0') {
        return false;
    }
    path = ResolveCardPath(song.FolderPath(), {fileName});
    // The same file and offset that ClearSongInformationByte writes, found without touching the
    // card.
    offset = static_cast<uint64_t>(LayoutOf(song.info.model).clearedByte);
    return true;
}

bool ProbeSongInformationByte(const CSong& song, uint8_t& value, CResultDetail* failure) {
    CBinaryFileStream stream(BigEndian);
    if (!OpenSongInformationForUpdate(song, stream)) {
        if (failure != nullptr) {
            *failure = stream.GetFileName().empty()
                           ? CResultDetail::Of(song.FolderPath(), "model not known: no song-information file to write")
                           : CResultDetail::Of(stream.GetFileName(), stream.LastErrorText());
        }
        return false;
    }
    // A file too short to reach the offset leaves the stream not good, which is reported as "too
    // short".
    stream.seekg(LayoutOf(song.info.model).clearedByte).ReadRaw(&value, 1);
    const bool read = stream.good();
    if (stream.Close() && read) {
        return true;
    }
    if (failure != nullptr) {
        *failure =
            CResultDetail::Of(stream.GetFileName(), stream.LastError() != 0 ? stream.LastErrorText() : "too short");
    }
    return false;
}

}  // namespace ZQLib::ZQ
