/*
 * Maps a model index to its stored name and track count, and maps a stored name back to an index
 * by prefix match. Index 4 is the answer for any number or name outside the table.
 */
#include "cardfs/ModelTable.h"

#include <array>

namespace ZQLib::ZQ {

namespace {

constexpr std::array<std::string_view, kModelCount> kModelNames = {"ZQ-D40", "ZQ-C30", "ZQ-B20", "ZQ-A10", " "};
constexpr size_t kMaxModelNameLength = 15;

}  // namespace

std::string_view GetModelName(uint8_t model) {
    return model < kModelCount ? kModelNames[model] : kModelNames[ModelUnknown];
}

uint8_t GetModelTrackCount(uint8_t model) {
    if (model == ModelD40) {
        return 4;
    }
    return model < ModelUnknown ? 8 : 0;
}

uint8_t IdentifyModel(std::string_view name) {
    if (name.size() > kMaxModelNameLength) {
        name = name.substr(0, kMaxModelNameLength);
    }
    for (uint8_t index = 0; index < ModelUnknown; ++index) {
        // Only as many characters as the table name has are compared: "ZQ-C30 extra" gives
        // ModelC30, while a name shorter than the entry never matches.
        if (name.substr(0, kModelNames[index].size()) == kModelNames[index]) {
            return index;
        }
    }
    return ModelUnknown;
}

}  // namespace ZQLib::ZQ
