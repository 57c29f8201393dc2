#pragma once

#include <cstdint>

namespace ZQLib::ZQ {

// A run of blocks of 16 frames on a track: first inclusive, last exclusive.
struct CBlockRange {
    uint32_t first = 0;
    uint32_t last = 0;

    uint32_t Length() const { return last > first ? last - first : 0; }
    bool operator==(const CBlockRange&) const = default;
};

}  // namespace ZQLib::ZQ
