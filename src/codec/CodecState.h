#pragma once

#include <cstdint>

namespace ZQLib::ZQ {

// What the decoder learns from the header of the last block; kept for inspection.
// Every field is overwritten by each decoded block.
struct CDecoderState {
    int16_t mode = 0;       // 'A' to 'G'
    int16_t parameter = 0;  // scale parameter p, -3 to 13
    int32_t stepMask = 0;   // keeps the bits of a scaled field above the step
    int32_t offset = 0;     // half a step, added to every scaled field
};

// The encoder's working values of the last block; every field is rewritten per block.
struct CEncoderState {
    int16_t parameter = 0;  // scale parameter p, 0 to 13
    int16_t mode = 0;       // 'A' to 'F'
    int32_t stepMask = 0;   // all ones above the step exponent
    int32_t offset = 0;     // half a step, or 0 for a step of 1
    // Magnitudes ORed over both halves by the analysis that picks the mode.
    int32_t anchor = 0;
    int32_t middle = 0;
    int32_t quarter = 0;
    int32_t middleResidual = 0;
    int32_t quarterResidual = 0;
    int32_t fineResidual = 0;
};

}  // namespace ZQLib::ZQ
