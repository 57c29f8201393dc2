#pragma once

#include <cstdint>

#include "codec/BlockAnalysis.h"
#include "codec/CodecState.h"

namespace ZQLib::ZQ {

// The standard encoder's second half, for the searching encoder, which has analysed the
// block already: quantises and packs the block in the arrangement and at the parameter
// of `choice`, records the analysis and the choice in the state, writes the 16
// reconstructed samples and returns the link. encodeBlockReconstruct is analyseBlock,
// chooseMode and this. A width outside 4..8 writes nothing and returns the link.
int32_t encodeBlockAs(CEncoderState& state, const int16_t* samples, uint8_t* block, int32_t link, int width,
                      const CBlockAnalysis& analysis, const CModeChoice& choice, int32_t* reconstruction);

}  // namespace ZQLib::ZQ
