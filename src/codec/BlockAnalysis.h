#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "codec/BlockLayout.h"

// The encoder's quick look at a block of 16 samples, and the choice of arrangement and
// scale parameter that follows from it.
namespace ZQLib::ZQ {

// Magnitudes (v, or its complement when negative) ORed over both halves, so that
// their highest set bit bounds the values each kind of field has to hold.
struct CBlockAnalysis {
    int32_t anchor = 0;           // sample 7
    int32_t middle = 0;           // sample 3
    int32_t quarter = 0;          // samples 1 and 5
    int32_t middleResidual = 0;   // sample 3 against the average of its neighbours
    int32_t quarterResidual = 0;  // samples 1 and 5 against theirs
    int32_t fineResidual = 0;     // the even samples against theirs
};

// The largest of the same magnitudes rather than their OR: how far the fields of each
// kind have to reach.
using CBlockReach = CBlockAnalysis;

// Half 0 is measured against `link`, half 1 against the input sample 7 of half 0.
CBlockAnalysis analyseBlock(const int16_t* samples, int32_t link);

// analyseBlock, measuring the reach of each kind of field besides.
CBlockAnalysis analyseBlock(const int16_t* samples, int32_t link, CBlockReach& reach);

// The size each of modes B to F needs for this block: the highest set bit of a size
// decides the smallest parameter at which every field of that mode holds its value,
// p = highest set bit - 1 (13 and above: only mode A fits).
struct CModeSizes {
    uint32_t b = 0;
    uint32_t c = 0;
    uint32_t d = 0;  // mode D, or its variant with p = 10 once D needs that much
    uint32_t e = 0;
    uint32_t f = 0;
};

CModeSizes modeSizes(const CBlockAnalysis& analysis, int n);

// The parameter a size calls for, at most 13.
inline int parameterForSize(uint32_t size) { return std::min(static_cast<int>(std::bit_width(size)) - 2, 13); }

struct CModeChoice {
    EBlockLayout layout = EBlockLayout::ModeA;
    int parameter = 13;
};

// Picks, of modes B to F, the one whose fields need the fewest bits (the earlier mode
// on a tie), and the parameter p = highest set bit of its size - 1; p = 13 means the
// samples are too wild for prediction and mode A stores them all directly.
CModeChoice chooseMode(const CBlockAnalysis& analysis, int n);

// The same from the sizes of the modes.
CModeChoice chooseMode(const CModeSizes& sizes);

}  // namespace ZQLib::ZQ
