#include "codec/BlockDecoder.h"

#include <algorithm>

#include "codec/BlockHeader.h"
#include "codec/BlockLayout.h"
#include "codec/CodecArithmetic.h"
#include "codec/HalfStreams.h"
#include "codec/StepScale.h"

namespace ZQLib::ZQ {

namespace {

using namespace CodecArithmetic;

// The scaled value of one sample's field: F * 2^e plus half a step for a positive step
// exponent e, F itself for e = 0, and F with its lowest -e bits dropped for e < 0.
// The field is moved to the top of a signed 64-bit word; a single arithmetic shift then
// sign-extends it and applies e at once, and the mask clears the bits of the following
// fields that the shift brought along.
template <int N, EBlockLayout Layout, int Sample>
inline int32_t scaledField(uint64_t half, const CStepScale& coarse, const CStepScale& fine) {
    constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    constexpr int kPosition = kPlan.position(Sample);
    constexpr int kWidth = kPlan.width[Sample];
    const CStepScale& scale = kPlan.fine[Sample] ? fine : coarse;

    const auto leading = static_cast<int64_t>(half << kPosition);
    int shift = 64 - kWidth - scale.exponent;
    if constexpr (Layout == EBlockLayout::ModeG) {
        // Header 0xFD (p = -3) at n from 5 to 8 drops all n - 1 bits of the fields of
        // that width (e = 1 - n): such a field keeps only its sign, 0 or -1, which is
        // what a shift by 63 gives, where 64 would be undefined.
        shift = std::min(shift, 63);
    }
    return (static_cast<int32_t>(leading >> shift) & scale.mask) | scale.offset;
}

// Decodes the eight samples of one half-stream, predicted from `previous` (the sample
// just before the half), and returns its sample 7.
template <int N, EBlockLayout Layout>
inline int32_t decodeHalf(uint64_t half, int32_t previous, const CStepScale& coarse, const CStepScale& fine,
                          int16_t* out) {
    constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    const int32_t d0 = scaledField<N, Layout, 0>(half, coarse, fine);
    const int32_t d1 = scaledField<N, Layout, 1>(half, coarse, fine);
    const int32_t d2 = scaledField<N, Layout, 2>(half, coarse, fine);
    const int32_t d3 = scaledField<N, Layout, 3>(half, coarse, fine);
    const int32_t d4 = scaledField<N, Layout, 4>(half, coarse, fine);
    const int32_t d5 = scaledField<N, Layout, 5>(half, coarse, fine);
    const int32_t d6 = scaledField<N, Layout, 6>(half, coarse, fine);
    const int32_t d7 = scaledField<N, Layout, 7>(half, coarse, fine);

    // Order of reconstruction: s7, s3, s1, s5, then the even samples between them.
    // Predicted samples keep their full 32-bit value for the averages that follow.
    const int32_t s7 = d7;
    int32_t s0 = d0, s1 = d1, s2 = d2, s3 = d3, s4 = d4, s5 = d5, s6 = d6;
    if constexpr (kPlan.directSamples < 8) {
        if constexpr (kPlan.directSamples < 2) {
            s3 = add(d3, average(previous, s7));
        }
        if constexpr (kPlan.directSamples < 4) {
            s1 = add(d1, average(previous, s3));
            s5 = add(d5, average(s3, s7));
        }
        s0 = add(d0, average(previous, s1));
        s2 = add(d2, average(s1, s3));
        s4 = add(d4, average(s3, s5));
        s6 = add(d6, average(s5, s7));
        if constexpr (kPlan.limitsSamples2And4) {
            s2 = std::min(s2, int32_t{32767});
            s4 = std::min(s4, int32_t{32767});
        }
    }
    out[0] = wrapToSample(s0);
    out[1] = wrapToSample(s1);
    out[2] = wrapToSample(s2);
    out[3] = wrapToSample(s3);
    out[4] = wrapToSample(s4);
    out[5] = wrapToSample(s5);
    out[6] = wrapToSample(s6);
    out[7] = wrapToSample(s7);
    return s7;
}

template <int N, EBlockLayout Layout>
inline int32_t decodeHalves(CDecoderState& state, const HalfStreams::CHalfPair& halves, const CStepScale& coarse,
                            int16_t* samples, int32_t link) {
    constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    state.mode = kPlan.letter;
    const CStepScale fine = coarse.fine();
    // Half 1 continues from sample 7 of half 0, not from the caller's link.
    const int32_t middle = decodeHalf<N, Layout>(halves.half0, link, coarse, fine, samples);
    return decodeHalf<N, Layout>(halves.half1, middle, coarse, fine, samples + 8);
}

template <int N>
int32_t decodeBlockOfWidth(CDecoderState& state, const uint8_t* block, int16_t* samples, int32_t link) {
    using enum EBlockLayout;
    const HalfStreams::CHalfPair halves = HalfStreams::gather<N>(block);
    const CBlockHeader header =
        readBlockHeader<N>(static_cast<unsigned>(halves.half0 >> 60), static_cast<unsigned>(halves.half1 >> 60));
    const CStepScale coarse = CStepScale::forParameter(header.parameter, N);
    state.parameter = static_cast<int16_t>(header.parameter);
    state.stepMask = coarse.mask;
    state.offset = coarse.offset;

    switch (header.layout) {
    case ModeA:
        return decodeHalves<N, ModeA>(state, halves, coarse, samples, link);
    case ModeB:
        return decodeHalves<N, ModeB>(state, halves, coarse, samples, link);
    case ModeC:
        return decodeHalves<N, ModeC>(state, halves, coarse, samples, link);
    case ModeD:
        return decodeHalves<N, ModeD>(state, halves, coarse, samples, link);
    case ModeD10:
        return decodeHalves<N, ModeD10>(state, halves, coarse, samples, link);
    case ModeE:
        return decodeHalves<N, ModeE>(state, halves, coarse, samples, link);
    case ModeE8:
        return decodeHalves<N, ModeE8>(state, halves, coarse, samples, link);
    case ModeF:
        return decodeHalves<N, ModeF>(state, halves, coarse, samples, link);
    case ModeG:
        return decodeHalves<N, ModeG>(state, halves, coarse, samples, link);
    }
    return link;
}

}  // namespace

int32_t decodeBlock(CDecoderState& state, const uint8_t* block, int16_t* samples, int32_t link, int width) {
    switch (width) {
    case 4:
        return decodeBlockOfWidth<4>(state, block, samples, link);
    case 5:
        return decodeBlockOfWidth<5>(state, block, samples, link);
    case 6:
        return decodeBlockOfWidth<6>(state, block, samples, link);
    case 7:
        return decodeBlockOfWidth<7>(state, block, samples, link);
    case 8:
        return decodeBlockOfWidth<8>(state, block, samples, link);
    default:
        std::fill_n(samples, 16, int16_t{0});
        return link;
    }
}

}  // namespace ZQLib::ZQ
