/*
 * Every factory builds its map through Add, which appends a feed to a fixed array and drops any
 * feed past kMaxTargets. The queries and the comparison look only at the first size_ feeds, so
 * array slots that are never used have no effect.
 */
#include "soundfile/ChannelMap.h"

#include <algorithm>

namespace ZQLib::ZQ {

void CChannelMap::Add(CFeed feed) {
    // A feed beyond kMaxTargets is dropped without error, so Size() never exceeds the array.
    if (size_ < kMaxTargets) {
        feeds_[size_++] = feed;
    }
}

CChannelMap CChannelMap::Identity(uint16_t channels) {
    CChannelMap map;
    // The cap stops the loop at the array's size: Identity(10) gives targets 0 to 7 only.
    for (uint16_t c = 0; c < std::min<size_t>(channels, kMaxTargets); ++c) {
        map.Add({c, c});
    }
    return map;
}

CChannelMap CChannelMap::Single(uint16_t channel) {
    CChannelMap map;
    map.Add({channel, channel});
    return map;
}

CChannelMap CChannelMap::Pair(uint16_t first, uint16_t second) {
    CChannelMap map;
    map.Add({first, first});
    map.Add({second, second});
    return map;
}

CChannelMap CChannelMap::Mix(uint16_t first, uint16_t second) {
    CChannelMap map;
    map.Add({first, second});
    return map;
}

bool CChannelMap::HasMix() const {
    return std::any_of(feeds_.begin(), feeds_.begin() + size_, [](const CFeed& feed) { return feed.IsMix(); });
}

uint16_t CChannelMap::HighestFileChannel() const {
    uint16_t highest = 0;
    for (size_t t = 0; t < size_; ++t) {
        highest = std::max({highest, feeds_[t].first, feeds_[t].second});
    }
    return highest;
}

bool CChannelMap::operator==(const CChannelMap& other) const {
    // Only the used feeds are compared, so two maps with the same targets are equal whatever lies
    // in their unused slots.
    return size_ == other.size_ && std::equal(feeds_.begin(), feeds_.begin() + size_, other.feeds_.begin());
}

}  // namespace ZQLib::ZQ
