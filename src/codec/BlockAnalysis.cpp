/*
 * Measures a block of 16 samples for the encoder and turns the measures into a mode and a scale
 * parameter. analyseBlock runs analyseHalf over each half of eight samples and ORs the magnitudes
 * of samples 7, 3, 1 and 5 and of the residuals against the averages of their neighbours; the
 * second overload also keeps the maxima. sizesOfModes folds these into one size for each of modes
 * B to F, and choiceOfSizes takes the size with the lowest highest set bit, whose bit width gives
 * the parameter.
 */
#include "codec/BlockAnalysis.h"

#include <algorithm>
#include <bit>

#include "codec/CodecArithmetic.h"

namespace ZQLib::ZQ {

namespace {

using namespace CodecArithmetic;

// The magnitude of what is left after predicting the sample as the average of a and b.
int32_t residualMagnitude(int32_t sample, int32_t a, int32_t b) { return magnitude(subtract(sample, average(a, b))); }

template <bool MeasureReach>
void analyseHalf(const int16_t* x, int32_t previous, CBlockAnalysis& analysis, CBlockReach* reach) {
    const int32_t anchor = magnitude(x[7]);
    const int32_t middle = magnitude(x[3]);
    const int32_t middleResidual = residualMagnitude(x[3], previous, x[7]);
    const int32_t quarter1 = magnitude(x[1]);
    const int32_t quarter5 = magnitude(x[5]);
    // The neighbours follow the decoder's order: 3 between previous and 7, 1 between previous and
    // 3, 5 between 3 and 7, and each even sample between the odd samples beside it.
    const int32_t quarterResidual1 = residualMagnitude(x[1], x[3], previous);
    const int32_t quarterResidual5 = residualMagnitude(x[5], x[3], x[7]);
    const int32_t fineResidual0 = residualMagnitude(x[0], x[1], previous);
    const int32_t fineResidual2 = residualMagnitude(x[2], x[1], x[3]);
    const int32_t fineResidual4 = residualMagnitude(x[4], x[5], x[3]);
    const int32_t fineResidual6 = residualMagnitude(x[6], x[5], x[7]);
    // ORing keeps the highest set bit of the largest magnitude, which is all the sizes below look
    // at.
    analysis.anchor |= anchor;
    analysis.middle |= middle;
    analysis.middleResidual |= middleResidual;
    analysis.quarter |= quarter1 | quarter5;
    analysis.quarterResidual |= quarterResidual1 | quarterResidual5;
    analysis.fineResidual |= fineResidual0 | fineResidual2 | fineResidual4 | fineResidual6;
    // Only the overload that measures reach takes the maxima; the other skips them at compile
    // time.
    if constexpr (MeasureReach) {
        using std::max;
        reach->anchor = max(reach->anchor, anchor);
        reach->middle = max(reach->middle, middle);
        reach->middleResidual = max(reach->middleResidual, middleResidual);
        reach->quarter = max(reach->quarter, max(quarter1, quarter5));
        reach->quarterResidual = max(reach->quarterResidual, max(quarterResidual1, quarterResidual5));
        reach->fineResidual =
            max(reach->fineResidual, max(max(fineResidual0, fineResidual2), max(fineResidual4, fineResidual6)));
    }
}

}  // namespace

CBlockAnalysis analyseBlock(const int16_t* samples, int32_t link) {
    CBlockAnalysis analysis;
    analyseHalf<false>(samples, link, analysis, nullptr);
    // Half 1 is measured against the input sample 7 of half 0, whereas the encoder predicts it
    // from that sample's reconstruction.
    analyseHalf<false>(samples + 8, samples[7], analysis, nullptr);
    return analysis;
}

CBlockAnalysis analyseBlock(const int16_t* samples, int32_t link, CBlockReach& reach) {
    CBlockAnalysis analysis;
    // Cleared so that maxima from an earlier call do not carry over.
    reach = CBlockReach{};
    analyseHalf<true>(samples, link, analysis, &reach);
    analyseHalf<true>(samples + 8, samples[7], analysis, &reach);
    return analysis;
}

namespace {

inline CModeSizes sizesOfModes(const CBlockAnalysis& analysis, int n) {
    // Magnitudes are never negative, so unsigned shifts give the arithmetic ones, and
    // doubling cannot overflow.
    const auto anchor = static_cast<uint32_t>(analysis.anchor);
    const auto middle = static_cast<uint32_t>(analysis.middle);
    const auto quarter = static_cast<uint32_t>(analysis.quarter);
    const auto middleResidual = static_cast<uint32_t>(analysis.middleResidual);
    const auto quarterResidual = static_cast<uint32_t>(analysis.quarterResidual);
    const auto fineResidual = static_cast<uint32_t>(analysis.fineResidual);
    // The least size any mode gets at this width.
    const uint32_t floor = 3u << (n - 4);

    // The ORed constants set each mode's smallest size.
    CModeSizes sizes;
    sizes.b = ((anchor | middle | quarter | 0x7FE) >> 1) | fineResidual | floor;
    sizes.c = ((((anchor | middle | 0x3FC) >> 1) | quarterResidual) >> 1) | fineResidual | floor;
    sizes.d = ((((((anchor | 0x3F0) >> 1) | middleResidual) >> 2) | quarterResidual) >> 1) | (2 * fineResidual) | floor;
    sizes.e = ((((((anchor | 0x3C0) >> 4) | middleResidual) >> 1) | quarterResidual) >> 1) | (2 * fineResidual) | floor;
    sizes.f = ((((anchor | 0x180) >> 5) | middleResidual) >> 2) | (2 * fineResidual) | quarterResidual | floor;
    if (n == 4) {
        // At width 4 mode B's size has a bit width of at least 14, so parameter 12 or more.
        sizes.b |= 0x3FFF;
    } else {
        // Mode F's size then has a bit width of at least 3, so parameter 1 or more.
        sizes.f |= 7;
    }
    // 0x7FF has bit width 11, parameter 9; the replacement ORs in 0xFFF, bit width 12, so D then
    // starts at parameter 10.
    if (sizes.d > 0x7FF) {
        // So large that mode D can only be its variant with p = 10, whose direct
        // samples fit any value: only the residuals count then.
        sizes.d = ((quarterResidual | 0x1FFE) >> 1) | (2 * fineResidual);
    }
    return sizes;
}

inline CModeChoice choiceOfSizes(const CModeSizes& sizes) {
    const uint32_t candidates[] = {sizes.b, sizes.c, sizes.d, sizes.e, sizes.f};
    // Starting from B and replacing only on a strictly lower highest bit keeps the earlier mode on
    // a tie.
    uint32_t best = sizes.b;
    for (const uint32_t size : candidates) {
        // True exactly when size has a lower highest set bit than best.
        if (size < (best & ~size)) {
            best = size;
        }
    }

    CModeChoice choice;
    choice.parameter = parameterForSize(best);
    // A bit width of 15 or more caps the parameter at 13, which means mode A whichever mode gave
    // the size.
    if (choice.parameter == 13) {
        choice.layout = EBlockLayout::ModeA;
        return choice;
    }
    using enum EBlockLayout;
    if (best == sizes.b) {
        choice.layout = ModeB;
    } else if (best == sizes.c) {
        choice.layout = ModeC;
    } else if (best == sizes.d) {
        // D10 and E8 are chosen only when D or E lands exactly on parameter 10 or 8.
        choice.layout = choice.parameter == 10 ? ModeD10 : ModeD;
    } else if (best == sizes.e) {
        choice.layout = choice.parameter == 8 ? ModeE8 : ModeE;
    } else {
        choice.layout = ModeF;
    }
    return choice;
}

}  // namespace

CModeSizes modeSizes(const CBlockAnalysis& analysis, int n) { return sizesOfModes(analysis, n); }

CModeChoice chooseMode(const CBlockAnalysis& analysis, int n) { return choiceOfSizes(sizesOfModes(analysis, n)); }

CModeChoice chooseMode(const CModeSizes& sizes) { return choiceOfSizes(sizes); }

}  // namespace ZQLib::ZQ
