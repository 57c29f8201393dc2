#pragma once

#include <cstdint>

namespace ZQLib::ZQ {

// An 80-bit IEEE extended precision number, as AIFF stores its sample rate: a sign bit,
// a 15-bit exponent biased by 16383 and a 64-bit significand with an explicit integer
// bit; the value is significand * 2^(exponent - 16383 - 63).
class CExtendedFloat {
public:
    static constexpr int kByteCount = 10;

    CExtendedFloat() = default;
    CExtendedFloat(uint16_t signAndExponentBits, uint64_t significandBits)
        : signAndExponent(signAndExponentBits), significand(significandBits) {}

    // Exact: every double is representable.
    static CExtendedFloat FromDouble(double value);
    // Rounded to the nearest double, ties to even; too large gives an infinity.
    double ToDouble() const;

    // The ten bytes least significant first, the layout in which a big-endian stream
    // delivers and takes a 10-byte value (it reverses the stored bytes as one unit).
    static CExtendedFloat FromLittleEndianBytes(const uint8_t* bytes);
    void ToLittleEndianBytes(uint8_t* bytes) const;

    bool operator==(const CExtendedFloat&) const = default;

    uint16_t signAndExponent = 0;
    uint64_t significand = 0;
};

// A sample rate from a double: truncated toward zero to a signed 64-bit integer, of
// which the low 32 bits are kept. Not a number, infinities and values outside the
// signed 64-bit range give 0.
uint32_t SampleRateFromDouble(double rate);

}  // namespace ZQLib::ZQ
