#pragma once

#include <cstdint>

// The loops below run over compile-time counts and are unrolled, so that every shift
// is a constant and the byte loads and stores merge.
//
// A block of 2n bytes holds two half-streams of n bytes each. Here each half is kept
// as a 64-bit word with its first bit in bit 63 (unused low bits are zero).
//
// Width 4: half 0 is bytes 0 to 3, half 1 bytes 4 to 7. Widths 5 to 8: the block is a
// row of 16-bit words stored high byte first; even words belong to half 0 and odd
// words to half 1; for odd n the last word is split, its high byte ending half 0 and
// its low byte ending half 1.
namespace ZQLib::ZQ::HalfStreams {

struct CHalfPair {
    uint64_t half0 = 0;
    uint64_t half1 = 0;
};

template <int N>
inline CHalfPair gather(const uint8_t* block) {
    const auto byteAt = [block](int index, int shift) { return static_cast<uint64_t>(block[index]) << shift; };
    CHalfPair halves;
    if constexpr (N == 4) {
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            halves.half0 |= byteAt(i, 56 - 8 * i);
            halves.half1 |= byteAt(4 + i, 56 - 8 * i);
        }
    } else {
        constexpr int kWordPairs = N / 2;
#pragma GCC unroll 4
        for (int w = 0; w < kWordPairs; ++w) {
            const int shift = 48 - 16 * w;
            halves.half0 |= byteAt(4 * w, shift + 8) | byteAt(4 * w + 1, shift);
            halves.half1 |= byteAt(4 * w + 2, shift + 8) | byteAt(4 * w + 3, shift);
        }
        if constexpr (N % 2 == 1) {
            constexpr int kShift = 56 - 16 * kWordPairs;
            halves.half0 |= byteAt(2 * N - 2, kShift);
            halves.half1 |= byteAt(2 * N - 1, kShift);
        }
    }
    return halves;
}

template <int N>
inline void scatter(const CHalfPair& halves, uint8_t* block) {
    const auto byteOf = [](uint64_t half, int shift) { return static_cast<uint8_t>(half >> shift); };
    if constexpr (N == 4) {
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) {
            block[i] = byteOf(halves.half0, 56 - 8 * i);
            block[4 + i] = byteOf(halves.half1, 56 - 8 * i);
        }
    } else {
        constexpr int kWordPairs = N / 2;
#pragma GCC unroll 4
        for (int w = 0; w < kWordPairs; ++w) {
            const int shift = 48 - 16 * w;
            block[4 * w] = byteOf(halves.half0, shift + 8);
            block[4 * w + 1] = byteOf(halves.half0, shift);
            block[4 * w + 2] = byteOf(halves.half1, shift + 8);
            block[4 * w + 3] = byteOf(halves.half1, shift);
        }
        if constexpr (N % 2 == 1) {
            constexpr int kShift = 56 - 16 * kWordPairs;
            block[2 * N - 2] = byteOf(halves.half0, kShift);
            block[2 * N - 1] = byteOf(halves.half1, kShift);
        }
    }
}

}  // namespace ZQLib::ZQ::HalfStreams
