/*
 * Table-driven checks of the two sample quantisers at fixed step exponents. The direct quantiser
 * must floor a sample to its step and centre it there. The predicted one must quantise the
 * residual from the rounded-down mean of two neighbours, clamp it to the field's reach and keep
 * the result inside 16 bits. Every predicted case is also rebuilt from its field alone.
 */
#include "codec/SampleQuantiser.h"

#include <gtest/gtest.h>

namespace ZQLib::ZQ {
namespace {

using SampleQuantiser::quantiseDirect;
using SampleQuantiser::quantisePredicted;

struct CDirectCase {
    const char* name;
    int32_t sample;
    int exponent;
    int32_t field;
    int32_t value;
};

TEST(SampleQuantiserTest, DirectSamplesAreRoundedDownAndCentredInTheirStep) {
    // At exponent 9 the step is 512, so 32767 floors to field 63 and value 63 * 512 + 256. At
    // exponent 4, -1 floors to field -1 rather than 0, giving -16 + 8. The first case shows
    // exponent 0 adds no offset.
    const CDirectCase cases[] = {
        {"step 1 keeps the sample", -1234, 0, -1234, -1234},
        {"top of the range", 32767, 9, 63, 32256 + 256},
        {"bottom of the range", -32768, 9, -64, -32768 + 256},
        {"negative rounds towards minus infinity", -1, 4, -1, -16 + 8},
    };
    for (const CDirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto quantised = quantiseDirect(c.sample, CStepScale::withExponent(c.exponent));
        EXPECT_EQ(quantised.field, c.field);
        EXPECT_EQ(quantised.value, c.value);
    }
}

// `a` and `b` are the neighbours whose mean predicts the sample, and `width` is the field's bit
// count.
struct CPredictedCase {
    const char* name;
    int32_t sample;
    int32_t a;
    int32_t b;
    int width;
    int exponent;
    int32_t field;
    int32_t value;
};

TEST(SampleQuantiserTest, PredictedSamples) {
    const CPredictedCase cases[] = {
        {"residual within reach", 1000, 0, 0, 8, 4, 62, 1000},
        {"prediction rounds towards minus infinity", 10, -3, 0, 8, 0, 12, 10},
        // Reach of a 4-bit field with step 4: -32 <= residual < 32.
        {"largest residual in reach", 31, 0, 0, 4, 2, 7, 30},
        {"smallest residual in reach", -32, 0, 0, 4, 2, -8, -30},
        {"residual too large takes the largest field", 100, 0, 0, 4, 2, 7, 30},
        {"residual too small takes the smallest field", -100, 0, 0, 4, 2, -8, -30},
        // 32760 + 8 would leave 16 bits: flipping bits 4 to 15 gives 0x7FF0.
        {"centre above 32767 folds back inside", 32767, 32760, 32760, 8, 4, -1, 32752},
        // -32765 - 8 = -32773 leaves 16 bits: flipped to -32757, same place in its step.
        {"centre below -32768 folds back inside", -32768, -32765, -32765, 8, 4, 0, -32757},
        {"exactly -32768 between odd neighbours moves up a step", -32768, -32767, -32767, 8, 1, 0, -32766},
        {"exactly -32768 between even neighbours stays", -32768, -32768, -32766, 8, 1, -1, -32768},
    };
    for (const CPredictedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto quantised = quantisePredicted(c.sample, c.a, c.b, c.width, CStepScale::withExponent(c.exponent));
        EXPECT_EQ(quantised.field, c.field);
        EXPECT_EQ(quantised.value, c.value);
        // The decoder rebuilds the value from the field alone.
        const CStepScale scale = CStepScale::withExponent(c.exponent);
        // For the first case this gives 62 * 16 + 8 + 0 = 1000. For the upper fold it gives -1 *
        // 16 + 8 + 32760 = 32752.
        const int32_t decoded = quantised.field * (1 << c.exponent) + scale.offset + ((c.a + c.b) >> 1);
        EXPECT_EQ(decoded, quantised.value);
    }
}

}  // namespace
}  // namespace ZQLib::ZQ
