#pragma once

#include <cstdint>

#include "codec/CodecState.h"

namespace ZQLib::ZQ {

// Decodes one compressed block of 2 * width bytes (width 4 to 8 bits per sample) into
// 16 samples in time order. `link` is the value returned for the previous block of the
// stream (0 at its start); the return value is the link for the next block, always
// within -32768..32767. Every bit pattern decodes; bytes beyond the block are never
// read. The state receives the block's mode letter, parameter and step.
//
// A width outside 4..8 names no block format: the samples are set to 0, the state is
// left alone and the link is returned unchanged.
int32_t decodeBlock(CDecoderState& state, const uint8_t* block, int16_t* samples, int32_t link, int width);

}  // namespace ZQLib::ZQ
