#include "codec/BlockDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "BlockBits.h"
#include "ReferenceDecoder.h"

namespace ZQLib::ZQ {
namespace {

using CodecTesting::CBitString;
using CodecTesting::referenceDecode;
using CodecTesting::referenceFieldWidths;
using Samples = std::array<int16_t, 16>;

struct CDecoded {
    Samples samples{};
    int32_t link = 0;
    CDecoderState state;
};

CDecoded decode(const std::vector<uint8_t>& block, int n, int32_t link) {
    CDecoded result;
    result.link = decodeBlock(result.state, block.data(), result.samples.data(), link, n);
    return result;
}

std::vector<uint8_t> bytesOf(std::initializer_list<int> leading, int n) {
    std::vector<uint8_t> block(static_cast<size_t>(2 * n), 0);
    size_t i = 0;
    for (const int byte : leading) {
        block[i++] = static_cast<uint8_t>(byte);
    }
    return block;
}

// Field value of a sample as a function of the sample (0 to 7) and its field width.
using FieldRule = std::function<int64_t(int sample, int width)>;

// A block of the given mode whose halves start with the given header bits, followed
// by the fields the rules give, sample 7 first.
std::vector<uint8_t> buildBlock(int n, char mode, int parameter, unsigned header0, unsigned header1, int headerBits,
                                const FieldRule& half0, const FieldRule& half1) {
    const CodecTesting::CFieldWidths widths = referenceFieldWidths(mode, parameter, n);
    CBitString bits0;
    CBitString bits1;
    bits0.append(header0, headerBits);
    bits1.append(header1, headerBits);
    for (int i = 0; i < 8; ++i) {
        const int w = widths.width[static_cast<size_t>(i)];
        bits0.append(half0(7 - i, w), w);
        bits1.append(half1(7 - i, w), w);
    }
    EXPECT_EQ(bits0.size(), 8 * n);
    return CodecTesting::assembleBlock(n, bits0, bits1);
}

int64_t largestField(int, int width) { return (int64_t{1} << (width - 1)) - 1; }
int64_t zeroField(int, int) { return 0; }

void expectMatchesReference(const std::vector<uint8_t>& block, int n, int32_t link, const std::string& context) {
    SCOPED_TRACE(context);
    const CDecoded decoded = decode(block, n, link);
    const CodecTesting::CReferenceDecoded reference = referenceDecode(block.data(), n, link);
    EXPECT_EQ(decoded.samples, reference.samples);
    EXPECT_EQ(decoded.link, reference.link);
    EXPECT_EQ(decoded.state.mode, reference.mode);
    EXPECT_EQ(decoded.state.parameter, reference.parameter);
}

struct CWorkedExample {
    const char* name;
    int width;
    std::vector<uint8_t> block;
    int32_t link;
    Samples samples;
    int32_t returnedLink;
    char mode;
    int parameter;
    int32_t stepMask;
    int32_t offset;
};

std::vector<CWorkedExample> workedExamples() {
    const Samples zeros{};
    std::vector<CWorkedExample> examples;
    for (int n = 6; n <= 8; ++n) {
        // H = 0x00 is mode E with p = 2; from width 6 on its step is at most 1, so zero
        // fields carry no half-step offset.
        examples.push_back({"all zero bytes", n, bytesOf({}, n), 0, zeros, 0, 'E', 2, -1, 0});
    }
    const std::vector<uint8_t> modeD = bytesOf({0xC0, 0x00, 0xE0, 0x00}, 8);
    examples.push_back({"C0 00 E0 00, link 0", 8, modeD, 0, zeros, 0, 'D', 4, -1, 0});
    examples.push_back({"C0 00 E0 00, link 1000",
                        8,
                        modeD,
                        1000,
                        {875, 750, 625, 500, 375, 250, 125, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                        0,
                        'D',
                        4,
                        -1,
                        0});
    // Mode A, every field 0: coarse step 512 (even samples), fine step 256 (odd ones).
    examples.push_back({"mode A, fields 0",
                        8,
                        bytesOf({0xE0, 0x00, 0xF0, 0x00}, 8),
                        -5,
                        {256, 128, 256, 128, 256, 128, 256, 128, 256, 128, 256, 128, 256, 128, 256, 128},
                        128,
                        'A',
                        13,
                        -512,
                        256});
    return examples;
}

TEST(BlockDecoderTest, WorkedExamples) {
    for (const CWorkedExample& example : workedExamples()) {
        SCOPED_TRACE(std::string(example.name) + ", width " + std::to_string(example.width));
        const CDecoded decoded = decode(example.block, example.width, example.link);
        EXPECT_EQ(decoded.samples, example.samples);
        EXPECT_EQ(decoded.link, example.returnedLink);
        EXPECT_EQ(decoded.state.mode, example.mode);
        EXPECT_EQ(decoded.state.parameter, example.parameter);
        EXPECT_EQ(decoded.state.stepMask, example.stepMask);
        EXPECT_EQ(decoded.state.offset, example.offset);
        expectMatchesReference(example.block, example.width, example.link, "reference");
    }
}

TEST(BlockDecoderTest, ModeGParameterZeroKeepsOnlyTheLeadingFieldBits) {
    // n = 8, e = -4: sample 7 keeps the first 7 of its 11 bits, the others the first 3
    // of their 7 bits.
    const auto half0 = [](int sample, int) -> int64_t { return sample == 7 ? 0b01000000000 : 0b0001111; };
    const auto half1 = [](int, int) -> int64_t { return -1; };
    const std::vector<uint8_t> block = buildBlock(8, 'G', 0, 0xF, 0xB, 4, half0, half1);
    const CDecoded decoded = decode(block, 8, 0);
    EXPECT_EQ(decoded.state.mode, 'G');
    EXPECT_EQ(decoded.state.parameter, 0);
    // Half 0: s7 = 32, the other fields 0, interpolated from the link 0.
    // Half 1: every field -1, predicted from 32.
    const Samples expected{4, 8, 12, 16, 20, 24, 28, 32, 26, 22, 17, 14, 8, 5, 1, -1};
    EXPECT_EQ(decoded.samples, expected);
    EXPECT_EQ(decoded.link, -1);
    expectMatchesReference(block, 8, 0, "reference");
}

TEST(BlockDecoderTest, ModeGParameterMinusThreeFieldsOfNoWidthGiveTheirSign) {
    // Header 0xFD: the fields of width n - 1 lose all their bits and give 0, or -1 when
    // their sign bit is set; never the 32-bit word that begins with them.
    for (int n = 5; n <= 8; ++n) {
        SCOPED_TRACE("width " + std::to_string(n));
        const auto signSet = [](int sample, int width) -> int64_t {
            return sample == 7 ? 0 : int64_t{1} << (width - 1);
        };
        const std::vector<uint8_t> block = buildBlock(n, 'G', -3, 0xF, 0xD, 4, signSet, largestField);
        const CDecoded decoded = decode(block, n, 0);
        EXPECT_EQ(decoded.state.mode, 'G');
        EXPECT_EQ(decoded.state.parameter, -3);
        // Half 0: every field -1 but s7 = 0. Half 1: every field at its largest, so
        // s7 keeps its leading 4 bits (7) and the others give 0: a plain interpolation.
        const Samples expected{-2, -2, -3, -1, -3, -2, -2, 0, 0, 1, 2, 3, 4, 5, 6, 7};
        EXPECT_EQ(decoded.samples, expected);
        EXPECT_EQ(decoded.link, 7);
        expectMatchesReference(block, n, 0, "reference");
    }
}

TEST(BlockDecoderTest, ModeAAtWidthFourHasAThreeBitHeader) {
    // The fourth bit of each nibble is already the top bit of field s7.
    const auto half0 = [](int sample, int) -> int64_t { return sample == 7 ? -8 : 0; };
    const auto half1 = [](int sample, int) -> int64_t { return sample == 7 ? 7 : 0; };
    const std::vector<uint8_t> block = buildBlock(4, 'A', 13, 0b111, 0b110, 3, half0, half1);
    EXPECT_EQ(block[0], 0xF0);
    EXPECT_EQ(block[4], 0xCE);
    const CDecoded decoded = decode(block, 4, 0);
    EXPECT_EQ(decoded.state.mode, 'A');
    EXPECT_EQ(decoded.state.parameter, 13);
    // Fine fields (s0, s2, s4, s6, s7) step 4096, coarse ones (s1, s3, s5) step 8192.
    const Samples expected{2048, 4096, 2048, 4096, 2048, 4096, 2048, -30720,
                           2048, 4096, 2048, 4096, 2048, 4096, 2048, 30720};
    EXPECT_EQ(decoded.samples, expected);
    EXPECT_EQ(decoded.link, 30720);
}

struct COverflowCase {
    const char* name;
    char mode;
    int parameter;
    unsigned header0;
    unsigned header1;
    int headerBits;
    bool limitsSamples2And4;
};

TEST(BlockDecoderTest, ModesDEFLimitSamples2And4WhileOtherSamplesWrap) {
    const COverflowCase cases[] = {
        {"D", 'D', 9, 0b111, 0b100, 3, true}, {"D, p = 10", 'D', 10, 0xF, 0xA, 4, true},
        {"E", 'E', 7, 0b01, 0b01, 2, true},   {"E, p = 8", 'E', 8, 0b110, 0b110, 3, true},
        {"F", 'F', 6, 0b110, 0b101, 3, true}, {"B", 'B', 12, 0xE, 0xE, 4, false},
        {"C", 'C', 11, 0b10, 0b11, 2, false},
    };
    for (const COverflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Largest fields on a link at the top of the range push the predictions over.
        const std::vector<uint8_t> block =
            buildBlock(8, c.mode, c.parameter, c.header0, c.header1, c.headerBits, largestField, largestField);
        const CDecoded decoded = decode(block, 8, 32767);
        ASSERT_EQ(decoded.state.mode, c.mode);
        ASSERT_EQ(decoded.state.parameter, c.parameter);
        for (const int half : {0, 8}) {
            const auto at = [&](int i) { return decoded.samples[static_cast<size_t>(half + i)]; };
            EXPECT_LT(at(0), 0) << "s0 wraps";
            EXPECT_LT(at(6), 0) << "s6 wraps";
            if (c.limitsSamples2And4) {
                EXPECT_EQ(at(2), 32767);
                EXPECT_EQ(at(4), 32767);
            } else {
                EXPECT_LT(at(2), 0) << "s2 wraps";
                EXPECT_LT(at(4), 0) << "s4 wraps";
            }
        }
        expectMatchesReference(block, 8, 32767, "reference");
    }
    // Worked through by hand for mode E, p = 7 (e = 3), half 0.
    const std::vector<uint8_t> block = buildBlock(8, 'E', 7, 0b01, 0b01, 2, largestField, largestField);
    const CDecoded decoded = decode(block, 8, 32767);
    const std::array<int16_t, 8> half0{-31497, -30728, 32767, -30727, 32767, -30730, -31499, 32764};
    EXPECT_TRUE(std::equal(half0.begin(), half0.end(), decoded.samples.begin()));
}

TEST(BlockDecoderTest, HalfOneContinuesFromSampleSevenOfHalfZero) {
    // Mode D, p = 4 with zero fields interpolates: half 1 must start from s7 of half 0
    // (here 64), not from the caller's link.
    const auto half0 = [](int sample, int) -> int64_t { return sample == 7 ? 64 : 0; };
    const std::vector<uint8_t> block = buildBlock(8, 'D', 4, 0b110, 0b111, 3, half0, zeroField);
    const CDecoded decoded = decode(block, 8, 0);
    const Samples expected{8, 16, 24, 32, 40, 48, 56, 64, 56, 48, 40, 32, 24, 16, 8, 0};
    EXPECT_EQ(decoded.samples, expected);
}

TEST(BlockDecoderTest, EveryHeaderAtEveryWidthMatchesTheReference) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int32_t> link(-32768, 32767);
    for (int n = 4; n <= 8; ++n) {
        for (unsigned header = 0; header < 256; ++header) {
            for (int fill = 0; fill < 8; ++fill) {
                CBitString bits0;
                CBitString bits1;
                bits0.append(header >> 4, 4);
                bits1.append(header & 0xF, 4);
                for (int i = 4; i < 8 * n; i += 4) {
                    bits0.append(byte(random), 4);
                    bits1.append(byte(random), 4);
                }
                const std::vector<uint8_t> block = CodecTesting::assembleBlock(n, bits0, bits1);
                const int32_t previous = fill == 0 ? 0 : link(random);
                expectMatchesReference(block, n, previous,
                                       "width " + std::to_string(n) + ", H " + std::to_string(header));
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(BlockDecoderTest, RandomBytesNeverEscapeTheSampleRange) {
    // Any bytes and any link, even one no block returns: no fault, and the returned
    // link is a 16-bit value. Blocks sit at the end of their buffer so that a read past
    // them is caught under the address sanitizer.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int32_t> anyLink(INT32_MIN, INT32_MAX);
    const int32_t extremeLinks[] = {INT32_MIN, INT32_MAX, -32769, 32768};
    for (int n = 4; n <= 8; ++n) {
        SCOPED_TRACE("width " + std::to_string(n));
        std::vector<uint8_t> block(static_cast<size_t>(2 * n));
        int32_t link = 0;
        for (int i = 0; i < 50000; ++i) {
            for (uint8_t& b : block) {
                b = static_cast<uint8_t>(byte(random));
            }
            if (i % 16 == 0) {
                link = i % 64 == 0 ? extremeLinks[(i / 64) % 4] : anyLink(random);
            }
            CDecoderState state;
            Samples samples{};
            link = decodeBlock(state, block.data(), samples.data(), link, n);
            ASSERT_GE(link, -32768);
            ASSERT_LE(link, 32767);
            ASSERT_EQ(link, samples[15]);
            ASSERT_GE(state.mode, 'A');
            ASSERT_LE(state.mode, 'G');
        }
    }
}

TEST(BlockDecoderTest, UnknownWidthGivesSilenceAndKeepsTheLink) {
    const std::vector<uint8_t> block(16, 0xA5);
    for (const int width : {0, 3, 9, -1}) {
        CDecoderState state;
        Samples samples;
        samples.fill(99);
        EXPECT_EQ(decodeBlock(state, block.data(), samples.data(), 1234, width), 1234);
        EXPECT_EQ(samples, Samples{});
        EXPECT_EQ(state.mode, 0);
    }
}

}  // namespace
}  // namespace ZQLib::ZQ
