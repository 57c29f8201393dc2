#pragma once

#include <cstdint>

#include "codec/BlockLayout.h"

// Placing header bits and sample fields in a half-stream, kept as a 64-bit word with
// its first bit in bit 63 (see HalfStreams.h).
namespace ZQLib::ZQ::FieldPacking {

// The field's low bits at its place in the half-stream.
template <int N, EBlockLayout Layout, int Sample>
inline uint64_t placeField(int32_t field) {
    constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    constexpr int kWidth = kPlan.width[Sample];
    constexpr uint64_t kLowBits = (uint64_t{1} << kWidth) - 1;
    return (static_cast<uint32_t>(field) & kLowBits) << (64 - kPlan.position(Sample) - kWidth);
}

// The header code (right-aligned, as CHeaderCode holds it) in the leading bits.
template <int N, EBlockLayout Layout>
inline uint64_t placeHeader(unsigned code) {
    constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    return uint64_t{code} << (64 - kPlan.headerBits);
}

}  // namespace ZQLib::ZQ::FieldPacking
