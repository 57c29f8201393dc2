// The searching encoder: analysis by synthesis over the modes and scales near the
// standard encoder's choice.
//
// The standard block is the first candidate: its error is the bound every other
// candidate has to beat, so the search never writes a block further from the samples.
// All candidates at one parameter share one step, and the step sets most of the error;
// what the search finds is mostly where the standard step is larger than it needs to
// be (the analysis sizes each field by the highest set bit of its largest value, so one
// stray value doubles the step of all sixteen samples), and which arrangement's
// predictions happen to land closest. So the candidates are the modes that fit at the
// standard parameter p, tried at p - 1 as well (clipping the few values that need the
// larger step), and the modes that need p + 1, tried at p (except at width 4, where
// those never paid). A candidate gets a trial only when its expected error (a twelfth
// of a step squared per sample, plus what its fields lose on the largest values they
// cannot reach) is below the best so far: on music and noise this leaves one candidate
// in three to one in eight for a trial, and costs less than 0.1 dB against trying
// them all.
//
// A trial quantises the block in closed loop as the decoder rebuilds it: each sample at
// the level nearest to it that its field can hold, predicted from the levels already
// chosen; it stops after half 0 when that half alone reaches the bound. The winner's
// levels are then refined: for samples 1 and 5 of each half, the level on the other
// side of the sample is tried with the even samples on either side requantised against
// it (moving a predictor by a step moves their grid by half a step).
//
// Mode G is never written: on music, noise and plucked strings an exhaustive search
// that included it chose it for no block. Nor does the search look a block ahead for
// a better link: an exhaustive one-block look-ahead gained less than 0.05 dB.
#include <algorithm>
#include <cstdint>

#include "codec/BlockAnalysis.h"
#include "codec/BlockEncoder.h"
#include "codec/BlockHeader.h"
#include "codec/BlockLayout.h"
#include "codec/CodecArithmetic.h"
#include "codec/FieldPacking.h"
#include "codec/HalfStreams.h"
#include "codec/StandardEncoding.h"
#include "codec/StepScale.h"
#include "codec/WidthDispatch.h"

// The helpers of the inner loops are small and called from many instances; the
// compiler's own limits would leave some of them as calls.
#define ZQ_ALWAYS_INLINE [[gnu::always_inline]] inline

namespace ZQLib::ZQ {

namespace {

using namespace CodecArithmetic;

constexpr int32_t kSampleMin = -32768;
constexpr int32_t kSampleMax = 32767;

// The step of a candidate: the scale of its coarse fields, the fine scale of mode A,
// and the coarse step itself.
struct CTrialScale {
    CStepScale coarse;
    CStepScale fine;
    int32_t step = 1;

    ZQ_ALWAYS_INLINE static CTrialScale forParameter(int parameter, int n) {
        CTrialScale scale;
        scale.coarse = CStepScale::forParameter(parameter, n);
        scale.fine = scale.coarse.fine();
        scale.step = int32_t{1} << scale.coarse.exponent;
        return scale;
    }
};

ZQ_ALWAYS_INLINE int64_t squared(int32_t difference) { return static_cast<int64_t>(difference) * difference; }

template <int Width>
constexpr int32_t kFieldMin = -(int32_t{1} << (Width - 1));
template <int Width>
constexpr int32_t kFieldMax = (int32_t{1} << (Width - 1)) - 1;

// Clipping is common in the trials at a finer step, and as good as random: min and max
// compile to conditional moves, not branches.
template <int Width>
ZQ_ALWAYS_INLINE int32_t fieldWithin(int32_t field) {
    return std::min(std::max(field, kFieldMin<Width>), kFieldMax<Width>);
}

// The level nearest to x that a direct field of Width bits holds: the middle of x's
// step, or of the outermost step when x lies beyond the field's reach.
template <int Width>
ZQ_ALWAYS_INLINE int32_t directLevel(int32_t x, const CStepScale& scale) {
    return scaleUp(fieldWithin<Width>(x >> scale.exponent), scale.exponent) | scale.offset;
}

// The level nearest to x that a predicted field of Width bits holds, kept inside 16
// bits. Callers keep x and the prediction inside 16 bits, so the middle of x's step
// lies less than half a step outside them and one step back brings it in.
template <int Width>
ZQ_ALWAYS_INLINE int32_t predictedLevel(int32_t x, int32_t prediction, const CTrialScale& scale) {
    const int exponent = scale.coarse.exponent;
    const int32_t field = fieldWithin<Width>((x - prediction) >> exponent);
    const int32_t level = prediction + (scaleUp(field, exponent) | scale.coarse.offset);
    if (static_cast<uint32_t>(level - kSampleMin) > 0xFFFFu) [[unlikely]] {
        return level > kSampleMax ? level - scale.step : level + scale.step;
    }
    return level;
}

// The level one step from `level` towards the other side of x, if the field of Width
// bits holds it and it lies inside 16 bits; `level` itself otherwise. For a direct
// field the prediction is 0.
template <int Width>
ZQ_ALWAYS_INLINE int32_t otherLevel(int32_t x, int32_t level, int32_t prediction, int exponent, int32_t step) {
    const int32_t other = x >= level ? level + step : level - step;
    const int32_t field = (other - prediction) >> exponent;
    const bool fits = field >= kFieldMin<Width> && field <= kFieldMax<Width>;
    return fits && other >= kSampleMin && other <= kSampleMax ? other : level;
}

// One arrangement of a half at compile time: which samples are direct, their widths,
// and the levels of each sample.
template <int N, EBlockLayout Layout>
struct CHalfPlan {
    static constexpr CFieldPlan kPlan = fieldPlan(Layout, N);
    static constexpr bool kDirect3 = kPlan.directSamples >= 2;
    static constexpr bool kDirect15 = kPlan.directSamples >= 4;
    static constexpr bool kDirectEven = kPlan.directSamples == 8;

    template <int Sample>
    ZQ_ALWAYS_INLINE static const CStepScale& scaleOf(const CTrialScale& scale) {
        return kPlan.fine[Sample] ? scale.fine : scale.coarse;
    }

    template <int Sample>
    ZQ_ALWAYS_INLINE static int32_t direct(const int16_t* x, const CTrialScale& scale) {
        return directLevel<kPlan.width[Sample]>(x[Sample], scaleOf<Sample>(scale));
    }

    // Direct or predicted from the average of a and b, as the arrangement has it.
    template <int Sample, bool Direct>
    ZQ_ALWAYS_INLINE static int32_t level(const int16_t* x, int32_t a, int32_t b, const CTrialScale& scale) {
        if constexpr (Direct) {
            return direct<Sample>(x, scale);
        } else {
            return predictedLevel<kPlan.width[Sample]>(x[Sample], average(a, b), scale);
        }
    }

    template <int Sample, bool Direct>
    ZQ_ALWAYS_INLINE static int32_t other(const int16_t* x, int32_t level, int32_t a, int32_t b,
                                          const CTrialScale& scale) {
        const CStepScale& fieldScale = scaleOf<Sample>(scale);
        const int32_t step = int32_t{1} << fieldScale.exponent;
        return otherLevel<kPlan.width[Sample]>(x[Sample], level, Direct ? 0 : average(a, b), fieldScale.exponent, step);
    }
};

// Quantises one half greedily, sample by sample in the decoder's order, writes the
// levels and returns their squared error.
template <int N, EBlockLayout Layout>
ZQ_ALWAYS_INLINE int64_t quantiseHalf(const int16_t* x, int32_t previous, const CTrialScale& scale, int32_t* v) {
    using Plan = CHalfPlan<N, Layout>;
    v[7] = Plan::template direct<7>(x, scale);
    v[3] = Plan::template level<3, Plan::kDirect3>(x, previous, v[7], scale);
    v[1] = Plan::template level<1, Plan::kDirect15>(x, previous, v[3], scale);
    v[5] = Plan::template level<5, Plan::kDirect15>(x, v[3], v[7], scale);
    v[0] = Plan::template level<0, Plan::kDirectEven>(x, previous, v[1], scale);
    v[2] = Plan::template level<2, Plan::kDirectEven>(x, v[1], v[3], scale);
    v[4] = Plan::template level<4, Plan::kDirectEven>(x, v[3], v[5], scale);
    v[6] = Plan::template level<6, Plan::kDirectEven>(x, v[5], v[7], scale);
    int64_t error = 0;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        error += squared(x[i] - v[i]);
    }
    return error;
}

// The whole block at one candidate; stops after half 0 when that alone reaches
// `bound`, and returns an error of at least `bound` then.
template <int N, EBlockLayout Layout>
int64_t quantiseBlock(const int16_t* x, int32_t link, int parameter, int64_t bound, int32_t* v) {
    const CTrialScale scale = CTrialScale::forParameter(parameter, N);
    const int64_t error = quantiseHalf<N, Layout>(x, link, scale, v);
    if (error >= bound) {
        return error;
    }
    return error + quantiseHalf<N, Layout>(x + 8, v[7], scale, v + 8);
}

// Sample 1 or 5 (the predictor) and the even samples on either side of it, which are
// predicted from it: tries the predictor's level on the other side of its sample, with
// the even samples quantised against it, and keeps it when the three samples come
// closer. Moving the predictor by a step moves the grid of its even neighbours by half
// a step, which may bring both onto their samples. a and b are the levels before and
// after the branch (P or sample 3, and sample 3 or 7). Returns what the error lost.
template <int N, EBlockLayout Layout, int Predictor>
ZQ_ALWAYS_INLINE int64_t improveBranch(const int16_t* x, int32_t a, int32_t b, const CTrialScale& scale, int32_t* v) {
    using Plan = CHalfPlan<N, Layout>;
    const int64_t error = squared(x[Predictor - 1] - v[Predictor - 1]) + squared(x[Predictor] - v[Predictor]) +
                          squared(x[Predictor + 1] - v[Predictor + 1]);
    const int32_t other = Plan::template other<Predictor, Plan::kDirect15>(x, v[Predictor], a, b, scale);
    const int32_t left = Plan::template level<Predictor - 1, Plan::kDirectEven>(x, a, other, scale);
    const int32_t right = Plan::template level<Predictor + 1, Plan::kDirectEven>(x, other, b, scale);
    const int64_t otherError =
        squared(x[Predictor - 1] - left) + squared(x[Predictor] - other) + squared(x[Predictor + 1] - right);
    // Chosen by mask rather than by branch: which level wins is as good as random.
    const int64_t gain = error - otherError;
    const int64_t better = gain > 0 ? -1 : 0;
    const auto keep = static_cast<int32_t>(better);
    v[Predictor - 1] ^= (v[Predictor - 1] ^ left) & keep;
    v[Predictor] ^= (v[Predictor] ^ other) & keep;
    v[Predictor + 1] ^= (v[Predictor + 1] ^ right) & keep;
    return gain & better;
}

// Improves the four branches of a block's levels (samples 1 and 5 of each half) in
// place; returns what the error lost. The anchors (samples 3 and 7) stay, so the
// branches do not depend on each other.
template <int N, EBlockLayout Layout>
int64_t improveBranches(const int16_t* x, int32_t link, int parameter, int32_t* v) {
    const CTrialScale scale = CTrialScale::forParameter(parameter, N);
    return improveBranch<N, Layout, 1>(x, link, v[3], scale, v) + improveBranch<N, Layout, 5>(x, v[3], v[7], scale, v) +
           improveBranch<N, Layout, 1>(x + 8, v[7], v[11], scale, v + 8) +
           improveBranch<N, Layout, 5>(x + 8, v[11], v[15], scale, v + 8);
}

// The fields that make the decoder rebuild the levels of one half, packed with the
// header into the half-stream.
template <int N, EBlockLayout Layout>
uint64_t packHalf(const int32_t* v, int32_t previous, const CTrialScale& scale, unsigned headerCode) {
    using Plan = CHalfPlan<N, Layout>;
    using FieldPacking::placeField;
    const auto directField = [&](int sample) {
        const CStepScale& fieldScale = Plan::kPlan.fine[sample] ? scale.fine : scale.coarse;
        return v[sample] >> fieldScale.exponent;
    };
    const auto field = [&](int sample, bool direct, int32_t a, int32_t b) {
        return direct ? directField(sample) : (v[sample] - average(a, b)) >> scale.coarse.exponent;
    };
    return FieldPacking::placeHeader<N, Layout>(headerCode) | placeField<N, Layout, 7>(directField(7)) |
           placeField<N, Layout, 3>(field(3, Plan::kDirect3, previous, v[7])) |
           placeField<N, Layout, 1>(field(1, Plan::kDirect15, previous, v[3])) |
           placeField<N, Layout, 5>(field(5, Plan::kDirect15, v[3], v[7])) |
           placeField<N, Layout, 0>(field(0, Plan::kDirectEven, previous, v[1])) |
           placeField<N, Layout, 2>(field(2, Plan::kDirectEven, v[1], v[3])) |
           placeField<N, Layout, 4>(field(4, Plan::kDirectEven, v[3], v[5])) |
           placeField<N, Layout, 6>(field(6, Plan::kDirectEven, v[5], v[7]));
}

template <int N, EBlockLayout Layout>
void packBlock(const int32_t* v, int32_t link, int parameter, uint8_t* block) {
    const CTrialScale scale = CTrialScale::forParameter(parameter, N);
    const CHeaderCode header = writeBlockHeader<N>(Layout, parameter);
    HalfStreams::CHalfPair halves;
    halves.half0 = packHalf<N, Layout>(v, link, scale, header.half0);
    halves.half1 = packHalf<N, Layout>(v + 8, v[7], scale, header.half1);
    HalfStreams::scatter<N>(halves, block);
}

// What the largest value of one kind loses when its field of Width bits, at step
// exponent e, cannot reach it: at least the distance to the middle of the outermost
// step, squared.
template <int Width>
ZQ_ALWAYS_INLINE int64_t overshoot(int32_t reach, int exponent, int32_t halfStep) {
    const int32_t excess = reach - (int32_t{1} << (Width - 1 + exponent));
    const int64_t beyond = excess >= 0 ? -1 : 0;  // a mask: which way this goes is as good as random
    return squared(excess + halfStep) & beyond;
}

// A lower estimate of the squared error a candidate loses to values its fields cannot
// reach (modes B to F; mode A reaches every sample).
template <int N, EBlockLayout Layout>
int64_t clippingEstimate(const CBlockReach& reach, int parameter) {
    using Plan = CHalfPlan<N, Layout>;
    constexpr auto kWidth = Plan::kPlan.width;
    const int exponent = parameter + 4 - N;
    const int32_t halfStep = (int32_t{1} << exponent) >> 1;
    return overshoot<kWidth[7]>(reach.anchor, exponent, halfStep) +
           overshoot<kWidth[3]>(Plan::kDirect3 ? reach.middle : reach.middleResidual, exponent, halfStep) +
           overshoot<kWidth[1]>(Plan::kDirect15 ? reach.quarter : reach.quarterResidual, exponent, halfStep) +
           overshoot<kWidth[0]>(reach.fineResidual, exponent, halfStep);
}

struct CCandidate {
    EBlockLayout layout = EBlockLayout::ModeA;
    int parameter = 13;
};

// Calls `action.template operator()<Layout>()` for the candidate's arrangement.
template <typename Action>
auto withLayout(EBlockLayout layout, Action&& action) {
    using enum EBlockLayout;
    switch (layout) {
    case ModeA:
        return action.template operator()<ModeA>();
    case ModeB:
        return action.template operator()<ModeB>();
    case ModeC:
        return action.template operator()<ModeC>();
    case ModeD:
        return action.template operator()<ModeD>();
    case ModeD10:
        return action.template operator()<ModeD10>();
    case ModeE:
        return action.template operator()<ModeE>();
    case ModeE8:
        return action.template operator()<ModeE8>();
    case ModeF:
    case ModeG:  // never a candidate
        break;
    }
    return action.template operator()<ModeF>();
}

// Whether mode `letter` at `parameter` has a header at width N and a step of at least
// one (a smaller step only drops bits of its fields). Modes B to F only.
template <int N>
constexpr bool writable(char letter, int parameter) {
    if (parameter + 4 - N < 0) {
        return false;
    }
    switch (letter) {
    case 'B':
        return N == 4 ? parameter == 12 : parameter >= 8 && parameter <= 12;
    case 'C':
        return parameter >= 6 && parameter <= 11;
    case 'D':
        return parameter >= 4 && parameter <= 10;
    case 'E':
        return parameter >= 2 && parameter <= 8;
    case 'F':
        return parameter >= (N == 4 ? 0 : 1) && parameter <= 6;
    default:
        return false;
    }
}

constexpr EBlockLayout layoutOf(char letter, int parameter) {
    using enum EBlockLayout;
    switch (letter) {
    case 'B':
        return ModeB;
    case 'C':
        return ModeC;
    case 'D':
        return parameter == 10 ? ModeD10 : ModeD;
    case 'E':
        return parameter == 8 ? ModeE8 : ModeE;
    default:
        return ModeF;
    }
}

int64_t squaredError(const int16_t* samples, const int32_t* levels) {
    int64_t error = 0;
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        error += squared(samples[i] - levels[i]);
    }
    return error;
}

// Calls `action.template operator()<Letter>()` for modes B to F.
template <typename Action>
void forEachMode(Action&& action) {
    action.template operator()<'B'>();
    action.template operator()<'C'>();
    action.template operator()<'D'>();
    action.template operator()<'E'>();
    action.template operator()<'F'>();
}

// The search over one block: the best levels so far and the trials that may beat them.
template <int N>
class CBlockSearch {
public:
    CBlockSearch(const int16_t* samples, int32_t link, const CBlockReach& reach, const CCandidate& standard,
                 const int32_t* standardLevels, int64_t standardError)
        : samples_(samples),
          link_(link),
          reach_(reach),
          standard_(standard),
          standardLevels_(standardLevels),
          best_(standard),
          bestError_(standardError) {}

    // Tries mode Letter at `parameter` when it has a header there, is not the standard
    // choice, and its expected error is below the best so far: the steps' own error
    // (a twelfth of a step squared per sample, none for a step of 1) plus what its
    // fields lose on the largest values they cannot reach.
    template <char Letter>
    void tryMode(int parameter) {
        if (!writable<N>(Letter, parameter)) {
            return;
        }
        const EBlockLayout layout = layoutOf(Letter, parameter);
        if (layout == standard_.layout && parameter == standard_.parameter) {
            return;
        }
        withLayout(layout, [&]<EBlockLayout Layout>() { tryCandidate<Layout>(parameter); });
    }

    // Improves the best candidate's levels (see improveBranch).
    void refine() {
        if (best_.layout == EBlockLayout::ModeA) {
            return;  // every sample direct: the nearest levels are the best
        }
        const int slot = freeSlot();
        std::copy_n(bestSlot_ < 0 ? standardLevels_ : levels_[bestSlot_], 16, levels_[slot]);
        const int64_t gain = withLayout(best_.layout, [&]<EBlockLayout Layout>() {
            return improveBranches<N, Layout>(samples_, link_, best_.parameter, levels_[slot]);
        });
        if (gain > 0) {
            bestError_ -= gain;
            bestSlot_ = slot;
        }
    }

    bool beatsStandard() const { return bestSlot_ >= 0; }
    const CCandidate& best() const { return best_; }
    const int32_t* bestLevels() const { return levels_[bestSlot_]; }

private:
    template <EBlockLayout Layout>
    void tryCandidate(int parameter) {
        const int32_t step = int32_t{1} << (parameter + 4 - N);
        const int64_t grain = step == 1 ? 0 : squared(step) * 4 / 3;
        if (grain + clippingEstimate<N, Layout>(reach_, parameter) >= bestError_) {
            return;
        }
        const int slot = freeSlot();
        const int64_t error = quantiseBlock<N, Layout>(samples_, link_, parameter, bestError_, levels_[slot]);
        if (error < bestError_) {
            bestError_ = error;
            bestSlot_ = slot;
            best_ = {Layout, parameter};
        }
    }

    // The slot of levels_ that does not hold the best trial.
    int freeSlot() const { return bestSlot_ == 0 ? 1 : 0; }

    const int16_t* samples_;
    int32_t link_;
    CBlockReach reach_;
    CCandidate standard_;
    const int32_t* standardLevels_;
    CCandidate best_;
    int64_t bestError_;
    int bestSlot_ = -1;  // -1: the standard block is still the best
    int32_t levels_[2][16];
};

template <int N>
int32_t searchBlockOfWidth(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link,
                           int32_t* rebuilt) {
    if (link < kSampleMin || link > kSampleMax) {
        // A link no block returns, which the levels below do not expect: the standard
        // encoder copes with any.
        return encodeBlockReconstruct(state, samples, block, link, N, rebuilt);
    }
    // The standard choice is the first candidate: the search starts from its block and
    // its error, and only a lower error replaces it.
    CBlockReach reach;
    const CBlockAnalysis analysis = analyseBlock(samples, link, reach);
    const CModeSizes sizes = modeSizes(analysis, N);
    const CModeChoice choice = chooseMode(sizes);
    const int32_t standardLink = encodeBlockAs(state, samples, block, link, N, analysis, choice, rebuilt);
    const int64_t standardError = squaredError(samples, rebuilt);
    if (standardError == 0) {
        return standardLink;
    }

    // The candidates: each mode the analysis finds fitting at the standard parameter p,
    // also one step finer (p - 1, clipping the values that need the full step); and
    // each mode that needs at most one step more than p, at p. At width 4 the latter
    // are left out: there they were measured to win next to never (music, pink noise
    // and a plucked string lost nothing without them).
    const int p = choice.parameter;
    const int needed[] = {parameterForSize(sizes.b), parameterForSize(sizes.c), parameterForSize(sizes.d),
                          parameterForSize(sizes.e), parameterForSize(sizes.f)};
    CBlockSearch<N> search(samples, link, reach, {choice.layout, choice.parameter}, rebuilt, standardError);
    forEachMode([&]<char Letter>() {
        if (needed[Letter - 'B'] == p) {
            search.template tryMode<Letter>(p - 1);
        }
    });
    if constexpr (N > 4) {
        forEachMode([&]<char Letter>() {
            if (needed[Letter - 'B'] <= p + 1) {
                search.template tryMode<Letter>(p);
            }
        });
    }
    search.refine();
    if (!search.beatsStandard()) {
        return standardLink;
    }

    const CCandidate& best = search.best();
    const int32_t* levels = search.bestLevels();
    withLayout(best.layout, [&]<EBlockLayout Layout>() {
        packBlock<N, Layout>(levels, link, best.parameter, block);
        state.mode = fieldPlan(Layout, N).letter;
    });
    const CStepScale scale = CStepScale::forParameter(best.parameter, N);
    state.parameter = static_cast<int16_t>(best.parameter);
    state.stepMask = scale.mask;
    state.offset = scale.offset;
    std::copy_n(levels, 16, rebuilt);
    return rebuilt[15];
}

int32_t searchAnyWidth(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width,
                       int32_t* rebuilt) {
    return withWidth(width, link, [&]<int N>() { return searchBlockOfWidth<N>(state, samples, block, link, rebuilt); });
}

}  // namespace

#undef ZQ_ALWAYS_INLINE

int32_t encodeBlockSearch(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width) {
    int32_t rebuilt[16];
    return searchAnyWidth(state, samples, block, link, width, rebuilt);
}

int32_t encodeBlockSearchReconstruct(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link,
                                     int width, int32_t* reconstruction) {
    return searchAnyWidth(state, samples, block, link, width, reconstruction);
}

}  // namespace ZQLib::ZQ
