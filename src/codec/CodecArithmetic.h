#pragma once

#include <cstdint>

// Sample arithmetic of the codec: 32-bit two's complement that wraps instead of
// overflowing, so that no input (not even a nonsense link) can reach undefined
// behaviour. Within the values real blocks produce nothing ever wraps.
namespace ZQLib::ZQ::CodecArithmetic {

inline int32_t add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t subtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// (a + b) shifted right arithmetically by one: rounds towards minus infinity.
inline int32_t average(int32_t a, int32_t b) { return add(a, b) >> 1; }

// v for v >= 0, the bitwise complement of v otherwise; never negative.
inline int32_t magnitude(int32_t v) { return v ^ (v >> 31); }

// field * 2^exponent for exponent 0 to 31, without shifting a negative value left.
inline int32_t scaleUp(int32_t field, int exponent) {
    return static_cast<int32_t>(static_cast<uint32_t>(field) << exponent);
}

// The sample as stored: the low 16 bits of the 32-bit value.
inline int16_t wrapToSample(int32_t value) { return static_cast<int16_t>(value); }

}  // namespace ZQLib::ZQ::CodecArithmetic
