// Feeds arbitrary bytes to the song list reader: the name of a song folder and the
// song-information file inside it. Input layout:
//   byte 0        bit 0: the file is "SONGINFO.ZQ0" rather than "SONGINF2.ZQ0";
//                 bit 1: its name is in lower case; bit 2: the folder holds no file
//   byte 1        length n of the folder name (0: "SONG0001.ZQ0")
//   n bytes       the folder name ('/' and NUL, which no name can hold, become '_')
//   the rest      the song-information file
//
// Beyond memory safety, the list is checked against the layout: the folder is listed
// exactly when its name is a song folder's ("SONG", a digit, ".ZQ0" at the end, at
// least 12 characters, letters in any case) and holds a song-information file, and
// under the number its digits give; a file too short for its model's fields lists the
// song as unreadable, with nothing read of it; every field comes from its offset.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ScratchFolder.h"
#include "cardfs/CardPath.h"
#include "cardfs/ModelTable.h"
#include "cardfs/SongList.h"

using namespace ZQLib::ZQ;

namespace {

constexpr const char* kHarness = "song_list";

void Expect(bool condition, const char* what) {
    if (!condition) {
        zqfuzz::Finding(kHarness, what);
    }
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// A data directory holding one song folder, renamed and refilled for every input.
class Card {
public:
    Card() : root_(kHarness), data_(root_ / kDataDirectory), folderName_("SONG0001.ZQ0") {
        zqfuzz::MakeFolders(data_ + "/" + folderName_);
    }

    const std::string& data() const { return data_; }

    void SetFolderName(const std::string& name) {
        if (name == folderName_) {
            return;
        }
        if (std::rename((data_ + "/" + folderName_).c_str(), (data_ + "/" + name).c_str()) != 0) {
            std::perror(name.c_str());
            std::abort();
        }
        folderName_ = name;
    }

    // Leaves the folder holding exactly this file (none when `data` is null).
    void SetFile(const std::string& name, const uint8_t* data, size_t size) {
        const std::string folder = data_ + "/" + folderName_ + "/";
        if (!fileName_.empty() && (fileName_ != name || data == nullptr)) {
            zqfuzz::RemoveFile(folder + fileName_);
            fileName_.clear();
        }
        if (data != nullptr) {
            fileName_ = name;
            zqfuzz::WriteWholeFile(folder + fileName_, data, size);
        }
    }

private:
    zqfuzz::CScratchFolder root_;
    std::string data_;
    std::string folderName_;
    std::string fileName_;
};

// The name bytes as a folder name the file system takes.
std::string FolderName(const uint8_t* data, size_t size) {
    if (size == 0) {
        return "SONG0001.ZQ0";
    }
    std::string name(reinterpret_cast<const char*>(data), size);
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\0', '_');
    if (name == "." || name == "..") {
        name = "_";
    }
    return name;
}

// The song number a folder name stands for, or -1 when it is no song folder's name.
int SongNumberOf(std::string_view name) {
    if (name.size() < 12 || !EqualsIgnoringCase(name.substr(0, 4), "SONG") ||
        !EqualsIgnoringCase(name.substr(name.size() - 4), ".ZQ0") || !IsDigit(name[4])) {
        return -1;
    }
    int number = 0;
    for (char c : name.substr(4, 4)) {
        if (IsDigit(c)) {
            number = number * 10 + (c - '0');
        }
    }
    return number;
}

void CheckListed(const CSongList& list, int number, const uint8_t* file) {
    char modelName[16] = {};
    std::memcpy(modelName, file + 32, 15);
    const uint8_t model = IdentifyModel(std::string_view(modelName, strnlen(modelName, sizeof(modelName))));
    Expect(list.size() == 1 && list.begin()->first == number, "a song folder is not listed under its number");
    const CSongInfo& info = list.begin()->second;
    Expect(info.number == number, "a song's number is not its folder's");
    Expect(info.model == model, "a song's model is not the one its model name names");
    Expect(std::memcmp(info.modelName.data(), modelName, 16) == 0, "a song's model name is not read from 32");
    Expect(std::memcmp(info.name.data(), file + 48, 32) == 0, "a song's name is not read from 48");
    if (model != ModelUnknown) {
        const size_t fields = model == ModelD40 ? 80 : 96;
        Expect(info.rateCode == file[fields] && info.dataType == file[fields + 1],
               "a song's rate and mode are not read from its model's offsets");
        Expect(info.trackCount == GetModelTrackCount(model) && info.vtrackCount == kVtracksPerTrack,
               "a song's track counts are not its model's");
    }
    // What the listing shows of a song.
    Expect(info.NameText().size() <= 32 && info.ModelNameText().size() <= 15, "a song's texts run past their fields");
    Expect(std::strlen(DataTypeName(info.dataType)) <= 3, "a data type name is longer than three letters");
    const uint32_t rate = SampleRate(info);
    Expect(rate == 0 || rate == 32000 || rate == 44100 || rate == 48000, "a sample rate outside the codes");
    Expect(BitsPerSample(info) <= 8, "more than 8 bits per sample");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Card card;
    if (size < 2) {
        return 0;
    }
    const uint8_t flags = data[0];
    const size_t nameSize = std::min<size_t>(data[1], size - 2);
    const std::string folderName = FolderName(data + 2, nameSize);
    const uint8_t* file = data + 2 + nameSize;
    const size_t fileSize = size - 2 - nameSize;

    std::string fileName = (flags & 1) != 0 ? "SONGINFO.ZQ0" : "SONGINF2.ZQ0";
    if ((flags & 2) != 0) {
        std::transform(fileName.begin(), fileName.end(), fileName.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    }
    const bool hasFile = (flags & 4) == 0;
    card.SetFolderName(folderName);
    card.SetFile(fileName, hasFile ? file : nullptr, fileSize);

    CSongList list;
    const bool read = ReadSongList(card.data(), list);
    const int number = SongNumberOf(folderName);
    if (number < 0 || !hasFile) {
        Expect(read && list.empty(), "a folder that is no song's is listed or fails the list");
        return 0;
    }
    // The model name decides how far the fields reach.
    size_t needed = 80;
    if (fileSize >= 48) {
        char modelName[16] = {};
        std::memcpy(modelName, file + 32, 15);
        const uint8_t model = IdentifyModel(std::string_view(modelName, strnlen(modelName, sizeof(modelName))));
        needed = model == ModelUnknown ? 80 : model == ModelD40 ? 82 : 98;
    }
    if (fileSize < needed) {
        Expect(read && list.size() == 1 && list.begin()->first == number,
               "a song whose information file is too short is not listed under its number");
        if (!list.empty()) {
            const CSongInfo& info = list.begin()->second;
            Expect(!info.IsReadable() && info.NameText().empty() && info.ModelNameText().empty(),
                   "a song-information file too short for its fields is read");
        }
        return 0;
    }
    Expect(read, "a song-information file long enough for its fields fails the list");
    CheckListed(list, number, file);
    return 0;
}
