#pragma once

#include <cstdint>

#include "codec/CodecState.h"

namespace ZQLib::ZQ {

// How much work the encoder puts into each block. Both write the same block format,
// which the decoder (and the recorder) read alike.
enum class EEncoderQuality : uint8_t {
    // One mode and scale per block from a quick look at the samples: the recorder's
    // own encoder, bit for bit.
    Standard,
    // Tries the modes and scales near the standard choice, rebuilds each block as the
    // decoder will, and keeps the one closest to the input: never further from it
    // than the standard choice, at a few times its cost.
    Best,
};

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

// encodeBlock or encodeBlockSearch, as `quality` says.
int32_t encodeBlock(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width,
                    EEncoderQuality quality);

// Encodes like encodeBlock, but searches the block's mode and scale: the standard
// choice and its neighbours are each quantised as the decoder will rebuild them, the
// one with the least squared error against the samples is kept and its quantisation
// refined. For a given link the block's squared error is never above encodeBlock's.
// Same contract as encodeBlock otherwise; the state receives the chosen mode,
// parameter and step, and the standard analysis.
int32_t encodeBlockSearch(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width);

// As encodeBlockSearch, and also writes the 16 reconstructed samples, as
// encodeBlockReconstruct does.
int32_t encodeBlockSearchReconstruct(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link,
                                     int width, int32_t* reconstruction);

}  // namespace ZQLib::ZQ
