#include "codec/BlockAnalysis.h"

#include <algorithm>
#include <bit>

#include "codec/CodecArithmetic.h"

namespace ZQLib::ZQ {

namespace {

using namespace CodecArithmetic;

int32_t residualMagnitude(int32_t sample, int32_t a, int32_t b) { return magnitude(subtract(sample, average(a, b))); }

void analyseHalf(const int16_t* x, int32_t previous, CBlockAnalysis& analysis) {
    analysis.anchor |= magnitude(x[7]);
    analysis.middle |= magnitude(x[3]);
    analysis.middleResidual |= residualMagnitude(x[3], previous, x[7]);
    analysis.quarter |= magnitude(x[1]) | magnitude(x[5]);
    analysis.quarterResidual |= residualMagnitude(x[1], x[3], previous) | residualMagnitude(x[5], x[3], x[7]);
    analysis.fineResidual |= residualMagnitude(x[0], x[1], previous) | residualMagnitude(x[2], x[1], x[3]) |
                             residualMagnitude(x[4], x[5], x[3]) | residualMagnitude(x[6], x[5], x[7]);
}

}  // namespace

CBlockAnalysis analyseBlock(const int16_t* samples, int32_t link) {
    CBlockAnalysis analysis;
    analyseHalf(samples, link, analysis);
    analyseHalf(samples + 8, samples[7], analysis);
    return analysis;
}

CModeSizes modeSizes(const CBlockAnalysis& analysis, int n) {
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
        sizes.b |= 0x3FFF;
    } else {
        sizes.f |= 7;
    }
    if (sizes.d > 0x7FF) {
        // So large that mode D can only be its variant with p = 10, whose direct
        // samples fit any value: only the residuals count then.
        sizes.d = ((quarterResidual | 0x1FFE) >> 1) | (2 * fineResidual);
    }
    return sizes;
}

int parameterForSize(uint32_t size) { return std::min(static_cast<int>(std::bit_width(size)) - 2, 13); }

CModeChoice chooseMode(const CBlockAnalysis& analysis, int n) {
    const CModeSizes sizes = modeSizes(analysis, n);
    const uint32_t candidates[] = {sizes.b, sizes.c, sizes.d, sizes.e, sizes.f};
    uint32_t best = sizes.b;
    for (const uint32_t size : candidates) {
        // True exactly when size has a lower highest set bit than best.
        if (size < (best & ~size)) {
            best = size;
        }
    }

    CModeChoice choice;
    choice.parameter = parameterForSize(best);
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
        choice.layout = choice.parameter == 10 ? ModeD10 : ModeD;
    } else if (best == sizes.e) {
        choice.layout = choice.parameter == 8 ? ModeE8 : ModeE;
    } else {
        choice.layout = ModeF;
    }
    return choice;
}

}  // namespace ZQLib::ZQ
