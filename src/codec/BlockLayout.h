#pragma once

#include <array>
#include <cstdint>

// The arrangement of one half-stream of a compressed block: how many header bits lead
// it, how wide each of its eight sample fields is, which samples are stored directly
// and which are predicted from their neighbours. Everything here is evaluated at
// compile time; nothing of it exists as a table at run time.
namespace ZQLib::ZQ {

// One entry per distinct arrangement. Mode D with p = 10 and mode E with p = 8 have
// their own header length and anchor width, so they are arrangements of their own.
enum class EBlockLayout : uint8_t {
    ModeA,
    ModeB,
    ModeC,
    ModeD,
    ModeD10,
    ModeE,
    ModeE8,
    ModeF,
    ModeG,
};

struct CFieldPlan {
    int headerBits = 0;
    // Indexed by sample 0 to 7 of the half; the stream stores sample 7 first.
    std::array<int, 8> width{};
    // Fine fields of mode A are scaled with one step exponent less.
    std::array<bool, 8> fine{};
    // Samples taken directly from their field: 8 (all), 4 (odd ones), 2 (s3 and s7)
    // or 1 (s7 only); the others are predicted from the average of two neighbours.
    int directSamples = 0;
    // Modes D, E and F limit the predicted samples 2 and 4 to at most 32767.
    bool limitsSamples2And4 = false;
    char letter = '?';

    // Bit position of a sample's field counted from the start of the half-stream.
    constexpr int position(int sample) const {
        int bits = headerBits;
        for (int later = 7; later > sample; --later) {
            bits += width[later];
        }
        return bits;
    }

    // Header and fields together.
    constexpr int bitCount() const { return position(0) + width[0]; }
};

constexpr CFieldPlan fieldPlan(EBlockLayout layout, int n) {
    // Widths below are listed from sample 0 to sample 7.
    switch (layout) {
    case EBlockLayout::ModeA:
        if (n == 4) {
            return {3, {4, 3, 4, 3, 4, 3, 4, 4}, {true, false, true, false, true, false, true, true}, 8, false, 'A'};
        }
        return {4,
                {n - 1, n, n - 1, n, n - 1, n, n - 1, n},
                {false, true, false, true, false, true, false, true},
                8,
                false,
                'A'};
    case EBlockLayout::ModeB:
        return {4, {n - 1, n, n - 1, n, n - 1, n, n - 1, n}, {}, 4, false, 'B'};
    case EBlockLayout::ModeC:
        return {2, {n - 1, n, n - 1, n + 1, n - 1, n, n - 1, n + 1}, {}, 2, false, 'C'};
    case EBlockLayout::ModeD:
        return {3, {n - 2, n, n - 2, n + 2, n - 2, n, n - 2, n + 3}, {}, 1, true, 'D'};
    case EBlockLayout::ModeD10:
        return {4, {n - 2, n, n - 2, n + 2, n - 2, n, n - 2, n + 2}, {}, 2, true, 'D'};
    case EBlockLayout::ModeE:
        return {2, {n - 2, n, n - 2, n + 1, n - 2, n, n - 2, n + 5}, {}, 1, true, 'E'};
    case EBlockLayout::ModeE8:
        return {3, {n - 2, n, n - 2, n + 1, n - 2, n, n - 2, n + 4}, {}, 1, true, 'E'};
    case EBlockLayout::ModeF:
        return {3, {n - 2, n - 1, n - 2, n + 1, n - 2, n - 1, n - 2, n + 6}, {}, 1, true, 'F'};
    case EBlockLayout::ModeG:
        return {4, {n - 1, n - 1, n - 1, n - 1, n - 1, n - 1, n - 1, n + 3}, {}, 1, false, 'G'};
    }
    return {};
}

// Every arrangement fills its half-stream of 8n bits exactly.
constexpr bool fillsHalfStream(EBlockLayout layout, int n) { return fieldPlan(layout, n).bitCount() == 8 * n; }

constexpr bool allLayoutsFillTheirHalfStreams() {
    for (int n = 4; n <= 8; ++n) {
        for (int layout = 0; layout <= static_cast<int>(EBlockLayout::ModeG); ++layout) {
            if (!fillsHalfStream(static_cast<EBlockLayout>(layout), n)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(allLayoutsFillTheirHalfStreams());

}  // namespace ZQLib::ZQ
