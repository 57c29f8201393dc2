#pragma once

#include <cstdint>

#include "codec/CodecState.h"

namespace ZQLib::ZQ {

// Encodes 16 samples into one compressed block of 2 * width bytes (width 4 to 8 bits
// per sample). `link` is the value returned for the previous block of the stream (0 at
// its start); the return value is the link for the next block: the reconstruction of
// the last sample, always within -32768..32767. The decoder rebuilds exactly the
// encoder's reconstruction. The state receives the block's mode, parameter, step and
// analysis.
//
// A width outside 4..8 names no block format: nothing is written, the state is left
// alone and the link is returned unchanged.
int32_t encodeBlock(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width);

// As encodeBlock, and also writes the 16 reconstructed samples, in 32 bits as the
// encoder keeps them, to `reconstruction` (left alone for a width outside 4..8).
int32_t encodeBlockReconstruct(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width,
                               int32_t* reconstruction);

}  // namespace ZQLib::ZQ
