#include "wavefile/ExtendedFloat.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

using ZQLib::ZQ::CExtendedFloat;
using ZQLib::ZQ::SampleRateFromDouble;

constexpr uint64_t kOne = uint64_t{1} << 63;  // the explicit integer bit
// Exponent bias of the extended format: an exponent field of kBias with mantissa kOne is exactly
// 1.0, and kBias + n scales that by 2^n.
constexpr uint16_t kBias = 16383;

// The ten bytes as an AIFF file stores them, most significant first.
std::array<uint8_t, 10> StoredBytes(const CExtendedFloat& value) {
    std::array<uint8_t, 10> littleEndian{};
    // ToLittleEndianBytes fills all ten bytes; the return reverses them so index 0 holds the byte
    // with the sign.
    value.ToLittleEndianBytes(littleEndian.data());
    return {littleEndian[9], littleEndian[8], littleEndian[7], littleEndian[6], littleEndian[5],
            littleEndian[4], littleEndian[3], littleEndian[2], littleEndian[1], littleEndian[0]};
}

CExtendedFloat FromStoredBytes(const std::array<uint8_t, 10>& stored) {
    std::array<uint8_t, 10> littleEndian{};
    for (int i = 0; i < 10; ++i) {
        // Inverse of StoredBytes: stored[0] becomes the last little-endian byte.
        littleEndian[i] = stored[9 - i];
    }
    return CExtendedFloat::FromLittleEndianBytes(littleEndian.data());
}

// Together the cases pin SampleRateFromDouble down: fractions truncate toward zero; NaN, both
// infinities and magnitudes of 2^63 or more give 0; other values keep only their low 32 bits, so
// 2^32 + 5 gives 5 and -1.5 truncates to -1, which wraps to 0xFFFFFFFF.
TEST(ExtendedFloatTest, StoredSampleRatesGiveTheirRate) {
    struct Case {
        std::array<uint8_t, 10> stored;
        uint32_t rate;
    };
    const Case cases[] = {
        {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100},
        {{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}, 48000},
        {{0x40, 0x0D, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}, 32000},
        {{0x40, 0x0E, 0xAC, 0x44, 0xE6, 0x66, 0x66, 0x66, 0x66, 0x66}, 44100},  // about 44100.9, truncated
        {{0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 1},
        {{0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},  // 0.5
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},                             // negative zero
        {{0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},                       // infinity
        {{0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},                       // minus infinity
        {{0x7F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 1}, 0},                       // not a number
        {{0x40, 0x3E, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},                       // 2^63: beyond signed 64 bits
        {{0x43, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}, 0},                       // 2^1023
        {{0x7F, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0},  // beyond the double range
        {{0x40, 0x1F, 0x80, 0, 0, 0x02, 0x80, 0, 0, 0}, 5},                 // 2^32 + 5 keeps its low 32 bits
        {{0xBF, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}, 0xFFFFFFFF},              // -1.5 truncates to -1
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0},                                // denormal
        {{0x40, 0x0E, 0x2C, 0x44, 0, 0, 0, 0, 0, 0}, 11332},                // unnormal: integer bit clear
    };
    for (const Case& c : cases) {
        // Prints the ten bytes so a failing case can be found.
        SCOPED_TRACE(::testing::PrintToString(c.stored));
        EXPECT_EQ(SampleRateFromDouble(FromStoredBytes(c.stored).ToDouble()), c.rate);
    }
}

TEST(ExtendedFloatTest, ConvertsDoublesExactly) {
    struct Case {
        double value;
        std::array<uint8_t, 10> stored;
    };
    const Case cases[] = {
        {44100.0, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000.0, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {32000.0, {0x40, 0x0D, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {4294967295.0, {0x40, 0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-2.5, {0xC0, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0}},
        {std::numeric_limits<double>::denorm_min(), {0x3B, 0xCD, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {std::numeric_limits<double>::infinity(), {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(StoredBytes(CExtendedFloat::FromDouble(c.value)), c.stored);
    }
    // NaN never compares equal, so it is checked by class instead of being listed with bytes.
    EXPECT_TRUE(std::isnan(CExtendedFloat::FromDouble(std::nan("")).ToDouble()));
}

TEST(ExtendedFloatTest, RoundsToTheNearestDoubleTiesToEven) {
    const double ulp = std::ldexp(1.0, -52);  // of values in [1, 2)
    struct Case {
        const char* name;
        CExtendedFloat value;
        double expected;
    };
    const Case cases[] = {
        {"below half", {kBias, kOne | 0x3FF}, 1.0},
        {"half, even stays", {kBias, kOne | 0x400}, 1.0},
        {"above half", {kBias, kOne | 0x401}, 1.0 + ulp},
        {"half, odd rounds up to even", {kBias, kOne | 0xC00}, 1.0 + 2 * ulp},
        {"all ones carry into the exponent", {kBias, ~uint64_t{0}}, 2.0},
        {"negative half, even stays", {kBias | 0x8000, kOne | 0x400}, -1.0},
        {"overflow to infinity", {kBias + 1024, kOne}, std::numeric_limits<double>::infinity()},
        {"largest finite double", {kBias + 1023, 0xFFFFFFFFFFFFF800}, std::numeric_limits<double>::max()},
        {"rounds up past the largest double",
         {kBias + 1023, 0xFFFFFFFFFFFFFC00},
         std::numeric_limits<double>::infinity()},
        {"smallest subnormal", {kBias - 1074, kOne}, std::numeric_limits<double>::denorm_min()},
        {"half the smallest subnormal ties to zero", {kBias - 1075, kOne}, 0.0},
        {"just above half the smallest subnormal", {kBias - 1075, kOne | 1}, std::numeric_limits<double>::denorm_min()},
        {"far below the subnormals", {1, kOne}, 0.0},
        {"subnormal tie rounds to even",
         {kBias - 1073, kOne | (kOne >> 2)},
         2 * std::numeric_limits<double>::denorm_min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.ToDouble(), c.expected);
    }
}

TEST(ExtendedFloatTest, EveryDoubleSurvivesTheRoundTrip) {
    // A fixed seed keeps the 100000 sampled bit patterns the same on every run.
    std::mt19937_64 random(20260101);
    for (int i = 0; i < 100000; ++i) {
        // Random bit patterns cover subnormals, zeros of both signs and infinities as well as
        // normal values.
        const double value = std::bit_cast<double>(random());
        // NaN cannot pass an equality check, so such patterns are skipped.
        if (std::isnan(value)) {
            continue;
        }
        ASSERT_EQ(CExtendedFloat::FromDouble(value).ToDouble(), value) << std::hexfloat << value;
        // Checked apart from the value because -0.0 compares equal to 0.0.
        ASSERT_EQ(std::signbit(CExtendedFloat::FromDouble(value).ToDouble()), std::signbit(value));
    }
    // Every seventh whole rate below 200000 must come back unchanged through the extended form.
    for (uint32_t rate = 1; rate < 200000; rate += 7) {
        ASSERT_EQ(SampleRateFromDouble(CExtendedFloat::FromDouble(rate).ToDouble()), rate);
    }
}

}  // namespace
