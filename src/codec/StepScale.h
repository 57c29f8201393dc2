#pragma once

#include <cstdint>

namespace ZQLib::ZQ {

// The quantisation step of a block: fields are multiples of 2^exponent, and a field
// read back is placed in the middle of its step (offset = half a step). A negative
// exponent (possible only in decoded data) drops the lowest bits of a field instead.
struct CStepScale {
    int exponent = 0;
    int32_t mask = -1;   // all ones above the step
    int32_t offset = 0;  // half a step, or 0 for a step of 1 or less

    // Scale of parameter p at block width n: exponent p + 4 - n.
    static constexpr CStepScale forParameter(int parameter, int n) { return withExponent(parameter + 4 - n); }

    static constexpr CStepScale withExponent(int exponent) {
        CStepScale scale;
        scale.exponent = exponent;
        if (exponent > 0) {
            scale.mask = static_cast<int32_t>(~uint32_t{0} << exponent);
            scale.offset = int32_t{1} << (exponent - 1);
        }
        return scale;
    }

    // The scale of the fine fields of mode A: one step exponent less.
    constexpr CStepScale fine() const { return withExponent(exponent - 1); }
};

}  // namespace ZQLib::ZQ
