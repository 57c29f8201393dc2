#pragma once

#include <cstdint>

namespace ZQLib::ZQ {

// A run of blocks of 16 frames on a track: first inclusive, last exclusive.
struct CBlockRange {
    uint32_t first = 0;
    uint32_t last = 0;
};

}  // namespace ZQLib::ZQ
