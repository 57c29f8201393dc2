#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ZQLib::ZQ {

// Which channels of a sound file feed the channels of a conversion's output (the target
// channels, one per cell written). Each target channel takes one file channel, or the
// average of two. The same file channel may feed several targets: a mono file into a
// pair is Pair(0, 0).
class CChannelMap {
public:
    static constexpr size_t kMaxTargets = 8;

    // What one target channel is made of: file channel `first` alone when `second` is
    // the same channel, else the average of the two.
    struct CFeed {
        uint16_t first = 0;
        uint16_t second = 0;

        bool IsMix() const { return first != second; }
        bool operator==(const CFeed&) const = default;
    };

    // No target channel: a conversion refuses it.
    CChannelMap() = default;

    // Target c takes file channel c, for c below `channels` (at most kMaxTargets).
    static CChannelMap Identity(uint16_t channels);
    // One target that takes file channel `channel` (0 is left, 1 right).
    static CChannelMap Single(uint16_t channel);
    // Two targets, taking file channels `first` and `second`.
    static CChannelMap Pair(uint16_t first, uint16_t second);
    // One target, the average of file channels `first` and `second`: the mono mix of a
    // stereo file is Mix(0, 1).
    static CChannelMap Mix(uint16_t first, uint16_t second);

    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    const CFeed& operator[](size_t target) const { return feeds_[target]; }
    bool HasMix() const;
    // The highest file channel that any target takes; the file needs one more than this.
    uint16_t HighestFileChannel() const;

    bool operator==(const CChannelMap& other) const;

private:
    void Add(CFeed feed);

    std::array<CFeed, kMaxTargets> feeds_{};
    size_t size_ = 0;
};

}  // namespace ZQLib::ZQ
