#include "wavefile/ExtendedFloat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace ZQLib::ZQ {

namespace {

constexpr uint16_t kSignBit = 0x8000;
constexpr uint16_t kExponentMask = 0x7FFF;
constexpr int kExponentBias = 16383;
constexpr int kSignificandBits = 64;
constexpr int kDoubleSignificandBits = 53;
constexpr int kDoubleMinExponent = -1022;  // of the leading bit of a normal double
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

}  // namespace

CExtendedFloat CExtendedFloat::FromDouble(double value) {
    const uint16_t sign = std::signbit(value) ? kSignBit : 0;
    if (std::isnan(value)) {
        return {static_cast<uint16_t>(sign | kExponentMask), kIntegerBit | (kIntegerBit >> 1)};
    }
    if (std::isinf(value)) {
        return {static_cast<uint16_t>(sign | kExponentMask), kIntegerBit};
    }
    if (value == 0.0) {
        return {sign, 0};
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
    // fraction has at most 53 significant bits, so this product is an exact integer.
    const auto bits = static_cast<uint64_t>(std::ldexp(fraction, kSignificandBits));
    return {static_cast<uint16_t>(sign | (exponent - 1 + kExponentBias)), bits};
}

double CExtendedFloat::ToDouble() const {
    const bool negative = (signAndExponent & kSignBit) != 0;
    const int exponentField = signAndExponent & kExponentMask;
    if (exponentField == kExponentMask) {
        if ((significand << 1) == 0) {
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        }
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (significand == 0) {
        return negative ? -0.0 : 0.0;
    }
    // Normalise (this also covers denormals and unnormals): value = m * 2^scale with
    // m in [2^63, 2^64).
    const int shift = std::countl_zero(significand);
    const uint64_t m = significand << shift;
    const int scale = std::max(exponentField, 1) - kExponentBias - (kSignificandBits - 1) - shift;
    const int leading = scale + kSignificandBits - 1;

    // Bits to drop: down to 53, or fewer still where the result is a subnormal double.
    int drop = kSignificandBits - kDoubleSignificandBits;
    if (leading < kDoubleMinExponent) {
        drop += kDoubleMinExponent - leading;
    }
    if (drop > kSignificandBits) {
        return negative ? -0.0 : 0.0;  // below half the smallest subnormal
    }
    uint64_t kept = 0;
    bool roundUp = false;
    if (drop == kSignificandBits) {
        roundUp = m > kIntegerBit;  // exactly half rounds to the even 0
    } else {
        kept = m >> drop;
        const uint64_t rest = m & ((uint64_t{1} << drop) - 1);
        const uint64_t half = uint64_t{1} << (drop - 1);
        roundUp = rest > half || (rest == half && (kept & 1) != 0);
    }
    if (roundUp) {
        ++kept;
    }
    // kept fits the target precision, so the scaling is exact unless it overflows to
    // infinity, which is the correctly rounded result then.
    const double magnitude = std::ldexp(static_cast<double>(kept), scale + drop);
    return negative ? -magnitude : magnitude;
}

CExtendedFloat CExtendedFloat::FromLittleEndianBytes(const uint8_t* bytes) {
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = (bits << 8) | bytes[i];
    }
    const auto top = static_cast<uint16_t>(bytes[8] | (bytes[9] << 8));
    return {top, bits};
}

void CExtendedFloat::ToLittleEndianBytes(uint8_t* bytes) const {
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<uint8_t>(significand >> (8 * i));
    }
    bytes[8] = static_cast<uint8_t>(signAndExponent);
    bytes[9] = static_cast<uint8_t>(signAndExponent >> 8);
}

uint32_t SampleRateFromDouble(double rate) {
    constexpr double kInt64Limit = 9223372036854775808.0;  // 2^63
    int64_t whole = std::numeric_limits<int64_t>::min();
    if (rate >= -kInt64Limit && rate < kInt64Limit) {  // false for not-a-number
        whole = static_cast<int64_t>(rate);
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(whole));
}

}  // namespace ZQLib::ZQ
