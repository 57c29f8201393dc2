/*
 * Tests the block encoder through encodeBlockReconstruct, checking the chosen mode, parameter,
 * bytes, returned link and rebuilt samples. Silence and full-scale blocks are checked against
 * fixed values. referenceChoice recomputes the whole mode analysis so that every state field can
 * be compared block by block over varied signals, each block taking the link the previous one
 * returned. Further tests check that out-of-range links still give a 16-bit link and that unknown
 * widths leave every output untouched.
 */
#include "codec/BlockEncoder.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "TestSignals.h"

namespace ZQLib::ZQ {
namespace {

using Block = std::vector<uint8_t>;

struct CEncoded {
    Block block;
    std::array<int32_t, 16> reconstruction{};
    int32_t link = 0;
    CEncoderState state;
};

CEncoded encode(const int16_t* samples, int n, int32_t link) {
    CEncoded result;
    // The block is 2n bytes and zeroed, so bytes the encoder leaves alone compare as zero.
    result.block.assign(static_cast<size_t>(2 * n), 0);
    result.link =
        encodeBlockReconstruct(result.state, samples, result.block.data(), link, n, result.reconstruction.data());
    return result;
}

Block bytesOf(std::initializer_list<int> leading, int n) {
    Block block(static_cast<size_t>(2 * n), 0);
    size_t i = 0;
    for (const int byte : leading) {
        block[i++] = static_cast<uint8_t>(byte);
    }
    return block;
}

struct CSilenceCase {
    int width;
    char mode;
    int parameter;
    Block block;
};

TEST(BlockEncoderTest, SilenceChoosesTheSmallestStepOfEachWidth) {
    // For n = 4, referenceChoice on silence gives sizes 0x3FFF, 0xFF, 0x3F, 0xF, 3. Best is 3,
    // which doubles 13 times below 16384, so the parameter is 0 and the mode is F.
    const CSilenceCase cases[] = {
        {4, 'F', 0, bytesOf({0xC0}, 4)},
        {5, 'F', 1, bytesOf({0xC0}, 5)},
        {6, 'E', 2, bytesOf({}, 6)},
        {7, 'E', 3, bytesOf({0x00, 0x00, 0x40}, 7)},  // header 00 / 01 for p - 2 = 1
        {8, 'D', 4, bytesOf({0xC0, 0x00, 0xE0, 0x00}, 8)},
    };
    const std::array<int16_t, 16> silence{};
    for (const CSilenceCase& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width));
        const CEncoded encoded = encode(silence.data(), c.width, 0);
        EXPECT_EQ(encoded.state.mode, c.mode);
        EXPECT_EQ(encoded.state.parameter, c.parameter);
        EXPECT_EQ(encoded.block, c.block);
        EXPECT_EQ(encoded.link, 0);
        EXPECT_EQ(encoded.reconstruction, (std::array<int32_t, 16>{}));
    }
}

TEST(BlockEncoderTest, FullScaleBlockUsesModeA) {
    std::array<int16_t, 16> loud;
    loud.fill(32767);
    const CEncoded encoded = encode(loud.data(), 8, 0);
    EXPECT_EQ(encoded.state.mode, 'A');
    EXPECT_EQ(encoded.state.parameter, 13);
    EXPECT_EQ(encoded.state.stepMask, -512);
    EXPECT_EQ(encoded.state.offset, 256);
    // Fine step 256 (odd samples) and coarse step 512 (even samples), both centred.
    EXPECT_EQ(encoded.link, 32640);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(encoded.reconstruction[i], i % 2 == 1 ? 32640 : 32512) << "sample " << i;
    }
    // At width 8, byte 0 starts half 0 and byte 2 starts half 1, so their high nibbles are the two
    // halves' header bits.
    EXPECT_EQ(encoded.block[0] >> 4, 0xE);
    EXPECT_EQ(encoded.block[2] >> 4, 0xF);
}

// The mode choice done the long way: accumulate, size each mode, keep the first with
// the lowest highest set bit, then count the doublings to 16384.
struct CReferenceChoice {
    int32_t anchor = 0, middle = 0, quarter = 0;
    int32_t middleResidual = 0, quarterResidual = 0, fineResidual = 0;
    char mode = '?';
    int parameter = 0;
};

CReferenceChoice referenceChoice(const int16_t* samples, int32_t link, int n) {
    // mag maps v to v or -v-1, so -1 gives 0 and -32768 gives 32767; OR-ing these keeps the
    // highest bit any value reaches.
    const auto mag = [](int64_t v) { return static_cast<int32_t>(v >= 0 ? v : -v - 1); };
    const auto avg = [](int64_t a, int64_t b) { return (a + b) >> 1; };
    CReferenceChoice r;
    for (int half = 0; half < 2; ++half) {
        const int16_t* x = samples + 8 * half;
        // Half 0 predicts from the incoming link, half 1 from sample 7 of half 0.
        const int64_t p = half == 0 ? link : samples[7];
        r.anchor |= mag(x[7]);
        r.middle |= mag(x[3]);
        r.middleResidual |= mag(x[3] - avg(p, x[7]));
        r.quarter |= mag(x[1]) | mag(x[5]);
        r.quarterResidual |= mag(x[1] - avg(x[3], p)) | mag(x[5] - avg(x[3], x[7]));
        r.fineResidual |= mag(x[0] - avg(x[1], p)) | mag(x[2] - avg(x[1], x[3])) | mag(x[4] - avg(x[5], x[3])) |
                          mag(x[6] - avg(x[5], x[7]));
    }
    const int32_t a = r.anchor, m = r.middle, q = r.quarter;
    const int32_t rm = r.middleResidual, rq = r.quarterResidual, rf = r.fineResidual;
    // k is 3 at width 4 and doubles with each width up to 48 at width 8; it is a floor OR-ed into
    // every size.
    const int32_t k = 3 * (1 << (n - 4));
    int32_t sizes[5] = {
        ((a | m | q | 0x7FE) >> 1) | rf | k,
        ((((a | m | 0x3FC) >> 1) | rq) >> 1) | rf | k,
        ((((((a | 0x3F0) >> 1) | rm) >> 2) | rq) >> 1) | (2 * rf) | k,
        ((((((a | 0x3C0) >> 4) | rm) >> 1) | rq) >> 1) | (2 * rf) | k,
        ((((a | 0x180) >> 5) | rm) >> 2) | (2 * rf) | rq | k,
    };
    if (n == 4) {
        sizes[0] |= 0x3FFF;
    } else {
        sizes[4] |= 7;
    }
    // A third size above 0x7FF is recomputed from the residuals alone, with 0x1FFE as its floor.
    if (sizes[2] > 0x7FF) {
        sizes[2] = ((rq | 0x1FFE) >> 1) | (2 * rf);
    }
    int32_t best = sizes[0];
    for (int i = 1; i < 5; ++i) {
        // sizes[i] < (best & ~sizes[i]) holds exactly when the highest set bit of sizes[i] lies
        // below that of best, so on a tie the earlier size stays.
        if (sizes[i] < (best & ~sizes[i])) {
            best = sizes[i];
        }
    }
    r.parameter = 13;
    // The parameter is 13 minus the doublings of best that stay below 16384; any best of 16384 or
    // more keeps 13.
    for (int32_t doubled = best; doubled < 16384; doubled *= 2) {
        --r.parameter;
    }
    r.mode = 'A';
    // Parameter 13 always means mode A. Otherwise the scan runs downward, so the lowest index
    // whose size equals best wins, and index i maps to mode B plus i.
    if (r.parameter < 13) {
        for (int i = 4; i >= 0; --i) {
            if (sizes[i] == best) {
                r.mode = static_cast<char>('B' + i);
            }
        }
    }
    return r;
}

TEST(BlockEncoderTest, ModeChoiceFollowsTheAnalysis) {
    // Quiet and loud noise, tones and edges, so that every mode wins somewhere.
    std::vector<std::vector<int16_t>> signals;
    for (const int amplitude : {0, 3, 20, 100, 700, 4000, 32767}) {
        signals.push_back(CodecTesting::noiseSignal(400, static_cast<uint32_t>(amplitude) + 1, amplitude));
    }
    for (const double period : {3.0, 17.0, 64.0, 400.0, 5000.0}) {
        signals.push_back(CodecTesting::sineWave(200, period, 32000.0));
        signals.push_back(CodecTesting::sineWave(200, period, 900.0));
    }
    signals.push_back(CodecTesting::squareWave(100, 5, 32767, -32768));
    signals.push_back(CodecTesting::musicLikeSignal(3000, 5));

    for (int n = 4; n <= 8; ++n) {
        int modesSeen[6] = {};
        for (const std::vector<int16_t>& signal : signals) {
            int32_t link = 0;
            // Each block starts from the link the last one returned, so encoder state runs on
            // through the signal as in a stream.
            for (size_t start = 0; start + 16 <= signal.size(); start += 16) {
                const CReferenceChoice expected = referenceChoice(&signal[start], link, n);
                const CEncoded encoded = encode(&signal[start], n, link);
                ASSERT_EQ(encoded.state.mode, expected.mode) << "width " << n << ", sample " << start;
                ASSERT_EQ(encoded.state.parameter, expected.parameter);
                ASSERT_EQ(encoded.state.anchor, expected.anchor);
                ASSERT_EQ(encoded.state.middle, expected.middle);
                ASSERT_EQ(encoded.state.quarter, expected.quarter);
                ASSERT_EQ(encoded.state.middleResidual, expected.middleResidual);
                ASSERT_EQ(encoded.state.quarterResidual, expected.quarterResidual);
                ASSERT_EQ(encoded.state.fineResidual, expected.fineResidual);
                // Mode A at width 8 gives 13 + 4 - 8 = 9, so stepMask is ~0u << 9 = -512 and
                // offset 256; an exponent of 0 or less gives offset 0.
                const int exponent = expected.parameter + 4 - n;
                ASSERT_EQ(encoded.state.stepMask, static_cast<int32_t>(~0u << exponent));
                ASSERT_EQ(encoded.state.offset, exponent > 0 ? 1 << (exponent - 1) : 0);
                // modesSeen counts modes A to F, the ones referenceChoice can name.
                ++modesSeen[encoded.state.mode - 'A'];
                link = encoded.link;
            }
        }
        for (int mode = 0; mode < 6; ++mode) {
            // Mode B is hardly ever the smallest, but it must turn up at every width.
            EXPECT_GT(modesSeen[mode], 0) << "mode " << static_cast<char>('A' + mode) << ", width " << n;
        }
    }
}

TEST(BlockEncoderTest, AnyLinkGivesASampleRangeLink) {
    // A link no block returns is a caller's fault, but must not lead to undefined
    // behaviour (checked under the sanitizers) nor to a link outside 16 bits.
    const std::vector<int16_t> noise = CodecTesting::noiseSignal(64, 21, 32767);
    const int32_t links[] = {INT32_MIN, INT32_MAX, -32769, 32768, -1000000, 1 << 30};
    for (int n = 4; n <= 8; ++n) {
        for (const int32_t link : links) {
            for (size_t start = 0; start < noise.size(); start += 16) {
                const CEncoded encoded = encode(&noise[start], n, link);
                ASSERT_GE(encoded.link, -32768);
                ASSERT_LE(encoded.link, 32767);
            }
        }
    }
}

TEST(BlockEncoderTest, UnknownWidthWritesNothing) {
    const std::array<int16_t, 16> samples{1, 2, 3};
    // Widths 0, 3 and 9 fall outside 4 to 8, the range every other test encodes.
    for (const int width : {0, 3, 9}) {
        Block block(16, 0x5A);
        CEncoderState state;
        std::array<int32_t, 16> reconstruction;
        reconstruction.fill(7);
        EXPECT_EQ(encodeBlockReconstruct(state, samples.data(), block.data(), -9, width, reconstruction.data()), -9);
        EXPECT_EQ(encodeBlock(state, samples.data(), block.data(), -9, width), -9);
        EXPECT_EQ(block, Block(16, 0x5A));
        EXPECT_EQ(reconstruction[0], 7);
        EXPECT_EQ(state.mode, 0);
    }
}

}  // namespace
}  // namespace ZQLib::ZQ
