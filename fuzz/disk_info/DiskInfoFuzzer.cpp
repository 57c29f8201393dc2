// Feeds arbitrary bytes to the card validation as the card's disk-information files.
// Input layout:
//   byte 0        bit 0: "DISKINF2.ZQ0" is there; bit 1: "DISKINFO.ZQ0" is there;
//                 bit 2: their names are in lower case
//   byte 1        length n of "DISKINF2.ZQ0"
//   n bytes       "DISKINF2.ZQ0"
//   the rest      "DISKINFO.ZQ0"
//
// Beyond memory safety, the result is checked: the card is the recorder's exactly when
// the first file of the two that exists, "DISKINF2.ZQ0" before "DISKINFO.ZQ0", begins
// with the signature.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "cardfs/CardPath.h"
#include "cardfs/CardVolume.h"
#include "cardfs/ResultCode.h"

using namespace ZQLib::ZQ;

namespace {

constexpr const char* kHarness = "disk_info";
constexpr char kSignature[] = "VEXT ZQ0";
const char* const kNames[] = {"DISKINF2.ZQ0", "DISKINFO.ZQ0", "diskinf2.zq0", "diskinfo.zq0"};

void Expect(bool condition, const char* what) {
    if (!condition) {
        zqfuzz::Finding(kHarness, what);
    }
}

// A data directory whose disk-information files are replaced for every input.
class Card {
public:
    Card() : root_(kHarness), data_(root_ / kDataDirectory) { zqfuzz::MakeFolders(data_); }

    const std::string& root() const { return root_.path(); }

    // Leaves exactly the named files, with these contents (null: no such file).
    void SetFiles(const char* newName, const uint8_t* newFile, size_t newSize, const char* oldName,
                  const uint8_t* oldFile, size_t oldSize) {
        for (const std::string& name : present_) {
            zqfuzz::RemoveFile(data_ + "/" + name);
        }
        present_.clear();
        if (newFile) {
            present_.push_back(newName);
            zqfuzz::WriteWholeFile(data_ + "/" + newName, newFile, newSize);
        }
        if (oldFile) {
            present_.push_back(oldName);
            zqfuzz::WriteWholeFile(data_ + "/" + oldName, oldFile, oldSize);
        }
    }

private:
    zqfuzz::CScratchFolder root_;
    std::string data_;
    std::vector<std::string> present_;
};

bool IsSigned(const uint8_t* data, size_t size) { return size >= 8 && std::memcmp(data, kSignature, 8) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Card card;
    if (size < 2) {
        return 0;
    }
    const uint8_t flags = data[0];
    const bool hasNew = (flags & 1) != 0;
    const bool hasOld = (flags & 2) != 0;
    const int names = (flags & 4) != 0 ? 2 : 0;
    const size_t newSize = std::min<size_t>(data[1], size - 2);
    const uint8_t* newFile = data + 2;
    const uint8_t* oldFile = newFile + newSize;
    const size_t oldSize = size - 2 - newSize;

    card.SetFiles(kNames[names], hasNew ? newFile : nullptr, newSize, kNames[names + 1], hasOld ? oldFile : nullptr,
                  oldSize);

    CCardVolume volume;
    volume.drive = card.root();
    volume.dataDirectory = std::string(kDataDirectory);
    const bool signed_ = hasNew ? IsSigned(newFile, newSize) : hasOld && IsSigned(oldFile, oldSize);
    Expect(volume.Validate() == (signed_ ? Ok : NotSeriesCard), "the card's validation disagrees with its signature");
    return 0;
}
