#pragma once

#include "codec/BlockLayout.h"

// The header bits that lead both half-streams of a block and name its arrangement and
// scale parameter. h0 and h1 are the leading nibbles of half 0 and half 1.
namespace ZQLib::ZQ {

struct CBlockHeader {
    EBlockLayout layout = EBlockLayout::ModeA;
    int parameter = 0;
};

template <int N>
constexpr CBlockHeader readBlockHeader(unsigned h0, unsigned h1) {
    using enum EBlockLayout;
    const int v = static_cast<int>((h0 >> 2) * 4 + (h1 >> 2));
    if (v < 6) {
        return {ModeE, v + 2};
    }
    if (v < 12) {
        return {ModeC, v};
    }
    // Both nibbles' top two bits are now known; the next bit splits the rest.
    const int top0 = static_cast<int>(h0 >> 1);
    const int top1 = static_cast<int>(h1 >> 1);
    const int low1 = static_cast<int>(h1);
    if constexpr (N == 4) {
        if (top0 == 0b110) {
            return top1 < 0b111 ? CBlockHeader{ModeF, top1} : CBlockHeader{ModeE8, 8};
        }
        if (top1 < 0b110) {
            return {ModeD, top1 + 4};
        }
        if (top1 == 0b110) {
            return {ModeA, 13};
        }
        if (h0 == 0xE) {
            return {ModeG, low1 - 0xE};
        }
        return low1 == 0xE ? CBlockHeader{ModeD10, 10} : CBlockHeader{ModeB, 12};
    } else {
        if (top0 == 0b110) {
            if (top1 < 0b110) {
                return {ModeF, top1 + 1};
            }
            return top1 == 0b110 ? CBlockHeader{ModeE8, 8} : CBlockHeader{ModeD, 4};
        }
        if (top1 < 0b101) {
            return {ModeD, top1 + 5};
        }
        if (h0 == 0xE) {
            return low1 == 0xF ? CBlockHeader{ModeA, 13} : CBlockHeader{ModeB, low1 - 2};
        }
        if (low1 == 0xA) {
            return {ModeD10, 10};
        }
        // 0xB and 0xC give p = 0 and 1; 0xD to 0xF give p = -3 to -1.
        return {ModeG, low1 <= 0xC ? low1 - 0xB : low1 - 0x10};
    }
}

// Header bits of the two halves, right-aligned; their count is the plan's headerBits.
struct CHeaderCode {
    unsigned half0 = 0;
    unsigned half1 = 0;
};

// The code of an arrangement the encoder chooses (modes A to F). Codes that are split
// between the halves carry their high bits in half 0.
template <int N>
constexpr CHeaderCode writeBlockHeader(EBlockLayout layout, int parameter) {
    using enum EBlockLayout;
    const auto splitTwoAndTwo = [](unsigned code) { return CHeaderCode{code >> 2, code & 3u}; };
    const auto splitThreeAndThree = [](unsigned code) { return CHeaderCode{code >> 3, code & 7u}; };
    const unsigned p = static_cast<unsigned>(parameter);
    switch (layout) {
    case ModeA:
        return N == 4 ? CHeaderCode{0b111, 0b110} : CHeaderCode{0xE, 0xF};
    case ModeB:
        return N == 4 ? CHeaderCode{0xF, 0xF} : CHeaderCode{0xE, p + 2};
    case ModeC:
        return splitTwoAndTwo(p);
    case ModeD10:
        return N == 4 ? CHeaderCode{0xF, 0xE} : CHeaderCode{0xF, 0xA};
    case ModeD:
        return splitThreeAndThree(p + (N == 4 ? 52 : 51));
    case ModeE8:
        return N == 4 ? CHeaderCode{0b110, 0b111} : CHeaderCode{0b110, 0b110};
    case ModeE:
        return splitTwoAndTwo(p - 2);
    case ModeF:
        return splitThreeAndThree(p + (N == 4 ? 48 : 47));
    case ModeG:
        break;
    }
    return {};
}

}  // namespace ZQLib::ZQ
