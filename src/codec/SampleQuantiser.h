#pragma once

#include <cstdint>

#include "codec/CodecArithmetic.h"
#include "codec/StepScale.h"

// Quantisation of single samples by the encoder. Each result is the field value to
// store and the value the decoder will rebuild from it, so that later predictions are
// made from exactly what the decoder sees.
namespace ZQLib::ZQ::SampleQuantiser {

struct CQuantised {
    int32_t field = 0;
    int32_t value = 0;  // the reconstruction, 32-bit
};

// A sample stored directly: rounded down to its step and placed in the middle of it.
inline CQuantised quantiseDirect(int32_t sample, const CStepScale& scale) {
    const int32_t value = (sample & scale.mask) | scale.offset;
    return {value >> scale.exponent, value};
}

// A sample stored as its difference from the average of its neighbours a and b, in a
// field of `width` bits. The step exponent is never negative in the encoder.
inline CQuantised quantisePredicted(int32_t sample, int32_t a, int32_t b, int width, const CStepScale& scale) {
    using namespace CodecArithmetic;
    const int32_t prediction = average(a, b);
    const int32_t residual = subtract(sample, prediction);
    const int32_t limit = int32_t{1} << (width - 1 + scale.exponent);

    if (residual < -limit || residual >= limit) {
        // Out of the field's reach: take its extreme value towards the sample.
        const int32_t field = residual < 0 ? -(int32_t{1} << (width - 1)) : (int32_t{1} << (width - 1)) - 1;
        return {field, add(prediction, scaleUp(field, scale.exponent) | scale.offset)};
    }

    int32_t quantised = (residual & scale.mask) | scale.offset;
    int32_t value = add(prediction, quantised);
    if (value < -32768 || value > 32767) {
        // The middle of the step lies outside 16 bits and would wrap to the other end
        // of the range: flip the bits above the step within the low 16 bits, which
        // brings the value back inside at the same place within its step.
        value ^= scale.mask & 0xFFFF;
        quantised = subtract(value, prediction);
    }
    if (value == -32768 && (a & b & 1) != 0) {
        quantised = add(quantised, 2 * scale.offset);
    }
    return {quantised >> scale.exponent, add(prediction, quantised)};
}

}  // namespace ZQLib::ZQ::SampleQuantiser
