#pragma once

#include <cstdint>
#include <string_view>

namespace ZQLib::ZQ {

// The recorder models, by index. Index 4 stands for a model that is not known.
enum EModel : uint8_t {
    ModelD40 = 0,
    ModelC30 = 1,
    ModelB20 = 2,
    ModelA10 = 3,
    ModelUnknown = 4,
};

inline constexpr int kModelCount = 5;
inline constexpr int kVtracksPerTrack = 8;

// The model's name as stored on the card; one space for the unknown model.
std::string_view GetModelName(uint8_t model);

// Tracks of a model: 4 for index 0, 8 for 1 to 3, 0 when not known.
uint8_t GetModelTrackCount(uint8_t model);

// The first table entry that is a prefix of `name` (at most 15 characters are
// compared), else ModelUnknown. An empty name is unknown.
uint8_t IdentifyModel(std::string_view name);

}  // namespace ZQLib::ZQ
