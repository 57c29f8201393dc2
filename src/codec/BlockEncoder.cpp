/*
 * Encodes 16 samples into one block of 2 * width bytes so that the decoder's reconstruction
 * matches the encoder's. encodeBlock analyses the block and picks a mode and parameter, then
 * withWidth and a switch dispatch to encodeHalves for that width and layout. encodeHalves builds
 * the coarse and fine scales and the header codes, encodes each half into a 64-bit half-stream and
 * scatters the pair into the block bytes. Each half quantises sample 7, then 3, then 1 and 5, then
 * the even samples, always predicting from reconstructed values. The state records the analysis,
 * mode letter, parameter and step, and the return value is the link for the next block.
 */
#include "codec/BlockEncoder.h"

#include "codec/BlockAnalysis.h"
#include "codec/BlockHeader.h"
#include "codec/BlockLayout.h"
#include "codec/FieldPacking.h"
#include "codec/HalfStreams.h"
#include "codec/SampleQuantiser.h"
#include "codec/StandardEncoding.h"
#include "codec/StepScale.h"
#include "codec/WidthDispatch.h"

namespace ZQLib::ZQ {

namespace {

using SampleQuantiser::CQuantised;

// Quantises a sample stored as it is, at the fine or coarse scale that the layout's plan gives
// that sample.
template <int N, EBlockLayout Layout, int Sample>
inline CQuantised direct(const int16_t* x, const CStepScale& coarse, const CStepScale& fine) {
    constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    return SampleQuantiser::quantiseDirect(x[Sample], kPlan.fine[Sample] ? fine : coarse);
}

// Quantises the sample's residual against the neighbours a and b in the field width the plan gives
// it; every caller passes the coarse scale.
template <int N, EBlockLayout Layout, int Sample>
inline CQuantised predicted(const int16_t* x, int32_t a, int32_t b, const CStepScale& scale) {
    constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    return SampleQuantiser::quantisePredicted(x[Sample], a, b, kPlan.width[Sample], scale);
}

// Moves the quantised field into its bit position in the half-stream.
template <int N, EBlockLayout Layout, int Sample>
inline uint64_t placed(const CQuantised& quantised) {
    return FieldPacking::placeField<N, Layout, Sample>(quantised.field);
}

// Quantises the eight samples of one half against `previous` (the reconstruction of
// the sample before the half) in the decoder's order, writes their reconstructions
// and returns the half-stream with its header bits.
template <int N, EBlockLayout Layout>
inline uint64_t encodeHalf(const int16_t* x, int32_t previous, unsigned headerCode, const CStepScale& coarse,
                           const CStepScale& fine, int32_t* rebuilt) {
    constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    CQuantised q0, q1, q2, q3, q4, q5, q6;
    // Sample 7 is stored directly in every layout and anchors the predictions of samples 3 and 5
    // and, through them, the rest.
    const CQuantised q7 = direct<N, Layout, 7>(x, coarse, fine);
    if constexpr (kPlan.directSamples >= 2) {
        q3 = direct<N, Layout, 3>(x, coarse, fine);
    } else {
        // Predictions use the reconstructions (value), as the decoder will, not the input samples,
        // so encoder and decoder predict from the same numbers.
        q3 = predicted<N, Layout, 3>(x, previous, q7.value, coarse);
    }
    if constexpr (kPlan.directSamples >= 4) {
        q1 = direct<N, Layout, 1>(x, coarse, fine);
        q5 = direct<N, Layout, 5>(x, coarse, fine);
    } else {
        q1 = predicted<N, Layout, 1>(x, previous, q3.value, coarse);
        q5 = predicted<N, Layout, 5>(x, q3.value, q7.value, coarse);
    }
    // The plan stores 1, 2, 4 or 8 samples directly: 7 alone, then 3, then 1 and 5, then all
    // eight.
    if constexpr (kPlan.directSamples == 8) {
        q0 = direct<N, Layout, 0>(x, coarse, fine);
        q2 = direct<N, Layout, 2>(x, coarse, fine);
        q4 = direct<N, Layout, 4>(x, coarse, fine);
        q6 = direct<N, Layout, 6>(x, coarse, fine);
    } else {
        q0 = predicted<N, Layout, 0>(x, previous, q1.value, coarse);
        q2 = predicted<N, Layout, 2>(x, q1.value, q3.value, coarse);
        q4 = predicted<N, Layout, 4>(x, q3.value, q5.value, coarse);
        q6 = predicted<N, Layout, 6>(x, q5.value, q7.value, coarse);
    }

    // Written in time order; encodeHalves reads rebuilt[7] for half 1 and rebuilt[15] for the
    // returned link.
    rebuilt[0] = q0.value;
    rebuilt[1] = q1.value;
    rebuilt[2] = q2.value;
    rebuilt[3] = q3.value;
    rebuilt[4] = q4.value;
    rebuilt[5] = q5.value;
    rebuilt[6] = q6.value;
    rebuilt[7] = q7.value;
    // The header code and each field land in their own bits, so ORing them builds the half-stream.
    return FieldPacking::placeHeader<N, Layout>(headerCode) | placed<N, Layout, 0>(q0) | placed<N, Layout, 1>(q1) |
           placed<N, Layout, 2>(q2) | placed<N, Layout, 3>(q3) | placed<N, Layout, 4>(q4) | placed<N, Layout, 5>(q5) |
           placed<N, Layout, 6>(q6) | placed<N, Layout, 7>(q7);
}

template <int N, EBlockLayout Layout>
inline int32_t encodeHalves(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int parameter,
                            int32_t* rebuilt) {
    constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    const CStepScale coarse = CStepScale::forParameter(parameter, N);
    const CStepScale fine = coarse.fine();
    // The header code comes in two parts, one for each half-stream.
    const CHeaderCode header = writeBlockHeader<N>(Layout, parameter);
    state.mode = kPlan.letter;
    state.stepMask = coarse.mask;
    state.offset = coarse.offset;

    HalfStreams::CHalfPair halves;
    halves.half0 = encodeHalf<N, Layout>(samples, link, header.half0, coarse, fine, rebuilt);
    // Half 1 is predicted from the reconstruction of sample 7 of half 0.
    halves.half1 = encodeHalf<N, Layout>(samples + 8, rebuilt[7], header.half1, coarse, fine, rebuilt + 8);
    HalfStreams::scatter<N>(halves, block);
    // The reconstruction of the last sample, which the decoder also carries into the next block.
    return rebuilt[15];
}

template <int N>
int32_t encodeChoiceOfWidth(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link,
                            const CBlockAnalysis& analysis, const CModeChoice& choice, int32_t* rebuilt) {
    using enum EBlockLayout;
    // The analysis is copied into the state even when encodeBlockAs supplies it along with the
    // choice.
    state.anchor = analysis.anchor;
    state.middle = analysis.middle;
    state.quarter = analysis.quarter;
    state.middleResidual = analysis.middleResidual;
    state.quarterResidual = analysis.quarterResidual;
    state.fineResidual = analysis.fineResidual;
    state.parameter = static_cast<int16_t>(choice.parameter);
    const int p = choice.parameter;
    switch (choice.layout) {
    case ModeA:
        return encodeHalves<N, ModeA>(state, samples, block, link, p, rebuilt);
    case ModeB:
        return encodeHalves<N, ModeB>(state, samples, block, link, p, rebuilt);
    case ModeC:
        return encodeHalves<N, ModeC>(state, samples, block, link, p, rebuilt);
    case ModeD:
        return encodeHalves<N, ModeD>(state, samples, block, link, p, rebuilt);
    case ModeD10:
        return encodeHalves<N, ModeD10>(state, samples, block, link, p, rebuilt);
    case ModeE:
        return encodeHalves<N, ModeE>(state, samples, block, link, p, rebuilt);
    case ModeE8:
        return encodeHalves<N, ModeE8>(state, samples, block, link, p, rebuilt);
    case ModeF:
        return encodeHalves<N, ModeF>(state, samples, block, link, p, rebuilt);
    case ModeG:
        // Here the block is not written, the state's mode, step and offset are left as they were,
        // and the link is returned unchanged.
        break;  // never chosen
    }
    return link;
}

template <int N>
int32_t encodeBlockOfWidth(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link,
                           int32_t* rebuilt) {
    const CBlockAnalysis analysis = analyseBlock(samples, link);
    return encodeChoiceOfWidth<N>(state, samples, block, link, analysis, chooseMode(analysis, N), rebuilt);
}

int32_t encodeAnyWidth(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width,
                       int32_t* rebuilt) {
    return withWidth(width, link, [&]<int N>() { return encodeBlockOfWidth<N>(state, samples, block, link, rebuilt); });
}

}  // namespace

int32_t encodeBlock(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width) {
    // Sixteen reconstructions are needed while encoding and are dropped afterwards;
    // encodeBlockReconstruct hands them to its caller instead.
    int32_t rebuilt[16];
    return encodeAnyWidth(state, samples, block, link, width, rebuilt);
}

// reconstruction must hold 16 values and receives the block's reconstructed samples in time order.
int32_t encodeBlockReconstruct(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width,
                               int32_t* reconstruction) {
    return encodeAnyWidth(state, samples, block, link, width, reconstruction);
}

// Skips the analysis and the choice: the given choice is encoded as it stands, and the analysis is
// only copied into the state.
int32_t encodeBlockAs(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width,
                      const CBlockAnalysis& analysis, const CModeChoice& choice, int32_t* reconstruction) {
    return withWidth(width, link, [&]<int N>() {
        return encodeChoiceOfWidth<N>(state, samples, block, link, analysis, choice, reconstruction);
    });
}

int32_t encodeBlock(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width,
                    EEncoderQuality quality) {
    // Best quality goes through encodeBlockSearch; any other quality takes the single analysed
    // choice.
    if (quality == EEncoderQuality::Best) {
        return encodeBlockSearch(state, samples, block, link, width);
    }
    return encodeBlock(state, samples, block, link, width);
}

}  // namespace ZQLib::ZQ
