#pragma once

#include <array>
#include <cstdint>

// A slow decoder written the plain way, field by field from bit strings, with the
// scaling done by the shift-mask-offset rule on 32-bit words. The tests hold the fast
// decoder to it on every kind of block.
namespace ZQLib::ZQ::CodecTesting {

struct CReferenceDecoded {
    std::array<int16_t, 16> samples{};
    int32_t link = 0;
    char mode = '?';
    int parameter = 0;
};

CReferenceDecoded referenceDecode(const uint8_t* block, int n, int32_t link);

// Field widths of a mode, in stream order (sample 7 first); `fine` marks the fields
// of mode A that are scaled with one step exponent less.
struct CFieldWidths {
    std::array<int, 8> width{};
    std::array<bool, 8> fine{};
};

CFieldWidths referenceFieldWidths(char mode, int parameter, int n);

}  // namespace ZQLib::ZQ::CodecTesting
