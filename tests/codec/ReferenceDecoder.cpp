/*
 * Decodes one block without using the codec's own decoder. The block is split into two half
 * streams, and the first four bits of each half together choose a mode letter, a parameter and a
 * header length. Each half then yields eight fields, read from sample 7 downwards and scaled by
 * the step and offset that the parameter gives. The samples are rebuilt by prediction from
 * neighbours in a fixed order: the first half from the incoming link, the second from the first
 * half's sample 7. The 16 results are limited and wrapped to 16 bits.
 */
#include "ReferenceDecoder.h"

#include <algorithm>

#include "BlockBits.h"

namespace ZQLib::ZQ::CodecTesting {

namespace {

struct CHeader {
    char mode = '?';
    int parameter = 0;
    int headerBits = 0;
};

// The top two bits of each nibble form v in 0..15. A v of 12 or more means h0 is 12..15, so top0
// is 6 or 7. Example: h0 = 0xC and h1 = 0x5 give v = 13, top0 = 6 and top1 = 2. That is mode F
// after 3 header bits, with parameter 2 at width 4 and parameter 3 at other widths.
CHeader readHeader(int h0, int h1, int n) {
    const int v = (h0 >> 2) * 4 + (h1 >> 2);
    const int top0 = h0 >> 1;
    const int top1 = h1 >> 1;
    if (v <= 5)
        return {'E', v + 2, 2};
    if (v <= 11)
        return {'C', v, 2};
    if (n == 4) {
        if (top0 == 6 && top1 <= 6)
            return {'F', top1, 3};
        if (top0 == 6 && top1 == 7)
            return {'E', 8, 3};
        if (top0 == 7 && top1 <= 5)
            return {'D', top1 + 4, 3};
        if (top0 == 7 && top1 == 6)
            return {'A', 13, 3};
        if (h0 == 0xE)
            return {'G', h1 == 0xE ? 0 : 1, 4};
        return h1 == 0xE ? CHeader{'D', 10, 4} : CHeader{'B', 12, 4};
    }
    if (top0 == 6 && top1 <= 5)
        return {'F', top1 + 1, 3};
    if (top0 == 6 && top1 == 6)
        return {'E', 8, 3};
    if (top0 == 6 && top1 == 7)
        return {'D', 4, 3};
    if (top0 == 7 && top1 <= 4)
        return {'D', top1 + 5, 3};
    // Here top1 is at least 5, so h1 runs from 0xA to 0xE and the parameter from 8 to 12.
    if (h0 == 0xE && h1 <= 0xE)
        return {'B', h1 - 2, 4};
    if (h0 == 0xE)
        return {'A', 13, 4};
    if (h1 == 0xA)
        return {'D', 10, 4};
    if (h1 == 0xB || h1 == 0xC)
        return {'G', h1 - 0xB, 4};
    // Only h1 of 0xD to 0xF reaches this line, giving parameters -3 to -1.
    return {'G', h1 - 0x10, 4};
}

}  // namespace

// In every mode the header bits plus the eight widths fill exactly 8n bits, one half of the block.
// For example, mode C at width 4 has 2 header bits and fields 5, 3, 4, 3, 5, 3, 4, 3, which add up
// to 32.
CFieldWidths referenceFieldWidths(char mode, int parameter, int n) {
    switch (mode) {
    case 'A':
        if (n == 4) {
            return {{4, 4, 3, 4, 3, 4, 3, 4}, {true, true, false, true, false, true, false, true}};
        }
        return {{n, n - 1, n, n - 1, n, n - 1, n, n - 1}, {true, false, true, false, true, false, true, false}};
    case 'B':
        return {{n, n - 1, n, n - 1, n, n - 1, n, n - 1}, {}};
    case 'C':
        return {{n + 1, n - 1, n, n - 1, n + 1, n - 1, n, n - 1}, {}};
    case 'D':
        return {{parameter == 10 ? n + 2 : n + 3, n - 2, n, n - 2, n + 2, n - 2, n, n - 2}, {}};
    case 'E':
        return {{parameter == 8 ? n + 4 : n + 5, n - 2, n, n - 2, n + 1, n - 2, n, n - 2}, {}};
    case 'F':
        return {{n + 6, n - 2, n - 1, n - 2, n + 1, n - 2, n - 1, n - 2}, {}};
    // Mode G and any other letter.
    default:
        return {{n + 3, n - 1, n - 1, n - 1, n - 1, n - 1, n - 1, n - 1}, {}};
    }
}

namespace {

// Decodes one half into s[0..7] (wide values), predicted from `previous`.
void decodeHalf(const CBitString& bits, const CHeader& header, int n, int64_t previous, std::array<int64_t, 8>& s) {
    const CFieldWidths layout = referenceFieldWidths(header.mode, header.parameter, n);
    const int p = header.parameter;
    // With n = 4 and p = 4, stepMask is -256 >> 4 = -16, which keeps bits 4 and up. The offset is
    // 256 >> 5 = 8, half of that step.
    const int32_t stepMask = static_cast<int32_t>((-(int64_t{1} << (p + 4))) >> n);
    const int32_t offset = static_cast<int32_t>((int64_t{1} << (p + 4)) >> (n + 1));

    std::array<int64_t, 8> d{};
    int position = header.headerBits;
    for (int i = 0; i < 8; ++i) {
        const int sample = 7 - i;
        const int w = layout.width[static_cast<size_t>(i)];
        const bool fine = layout.fine[static_cast<size_t>(i)];
        // The shift moves bit 32 - w of the word onto bit p + 4 - n, the lowest bit stepMask
        // keeps, and the arithmetic shift copies the sign above it. A fine field shifts one place
        // more and keeps one lower bit.
        const int c = (fine ? 29 : 28) + n - w;
        // Parameters can go as low as -3, where a width n - 1 field gets c = 29 and a shift of 32.
        const int shift = c - p;
        const int32_t word = bits.wordAt(position);
        // A shift by the word's whole length leaves a field of no width: its sign.
        const int32_t shifted = shift >= 32 ? (word >> 31) : (word >> shift);
        const int32_t mask = fine ? stepMask >> 1 : stepMask;
        const int32_t half = fine ? offset >> 1 : offset;
        // The offset sits one bit below the lowest kept bit, so the OR adds it and centres the
        // value in its step.
        d[static_cast<size_t>(sample)] = (shifted & mask) | half;
        position += w;
    }

    // Halving by a shift rounds down, so avg(-3, 0) is -2.
    const auto avg = [](int64_t a, int64_t b) { return (a + b) >> 1; };
    const char mode = header.mode;
    const bool s3Direct = mode == 'A' || mode == 'B' || mode == 'C' || (mode == 'D' && p == 10);
    const bool s1s5Direct = mode == 'A' || mode == 'B';
    // Sample 7 is never predicted and anchors the half. Each later line predicts only from samples
    // already rebuilt, so the order cannot change: 7, then 3, then 1 and 5, then the even samples.
    s[7] = d[7];
    s[3] = s3Direct ? d[3] : d[3] + avg(previous, s[7]);
    s[1] = s1s5Direct ? d[1] : d[1] + avg(previous, s[3]);
    s[5] = s1s5Direct ? d[5] : d[5] + avg(s[3], s[7]);
    if (mode == 'A') {
        s[0] = d[0];
        s[2] = d[2];
        s[4] = d[4];
        s[6] = d[6];
    } else {
        s[0] = d[0] + avg(previous, s[1]);
        s[2] = d[2] + avg(s[1], s[3]);
        s[4] = d[4] + avg(s[3], s[5]);
        s[6] = d[6] + avg(s[5], s[7]);
    }
}

}  // namespace

CReferenceDecoded referenceDecode(const uint8_t* block, int n, int32_t link) {
    const CBitString half0 = halfStream(block, n, 0);
    const CBitString half1 = halfStream(block, n, 1);
    const CHeader header = readHeader(static_cast<int>(half0.bitsAt(0, 4)), static_cast<int>(half1.bitsAt(0, 4)), n);

    std::array<int64_t, 8> first{};
    std::array<int64_t, 8> second{};
    decodeHalf(half0, header, n, link, first);
    decodeHalf(half1, header, n, first[7], second);

    CReferenceDecoded result;
    result.mode = header.mode;
    result.parameter = header.parameter;
    // In modes D, E and F, positions 2 and 4 of each half are capped at 32767 from above only.
    const bool limited = header.mode == 'D' || header.mode == 'E' || header.mode == 'F';
    for (int i = 0; i < 16; ++i) {
        int64_t value = i < 8 ? first[static_cast<size_t>(i)] : second[static_cast<size_t>(i - 8)];
        if (limited && (i % 8 == 2 || i % 8 == 4)) {
            value = std::min<int64_t>(value, 32767);
        }
        // Going through uint16_t keeps the low 16 bits, so a wide 32768 becomes -32768 and -32769
        // becomes 32767.
        result.samples[static_cast<size_t>(i)] = static_cast<int16_t>(static_cast<uint16_t>(value));
    }
    // The link is second[7] cut to 32 bits, not wrapped to 16 bits like the samples.
    result.link = static_cast<int32_t>(second[7]);
    return result;
}

}  // namespace ZQLib::ZQ::CodecTesting
