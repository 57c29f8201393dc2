/*
 * Builds and reads the bit layout of a compressed block apart from the codec. CBitString collects
 * bits most significant first. halfByteIndices fixes which block bytes carry each half-stream.
 * assembleBlock and halfStream walk that same index list to go from half-streams to bytes and
 * back, so the two stay inverse to each other.
 */
#include "BlockBits.h"

namespace ZQLib::ZQ::CodecTesting {

CBitString& CBitString::append(int64_t value, int width) {
    // Casting to unsigned first keeps the shift defined for negative values, which give their
    // two's complement low bits; append(-1, 3) adds 1 1 1.
    for (int bit = width - 1; bit >= 0; --bit) {
        bits_.push_back(((static_cast<uint64_t>(value) >> bit) & 1) != 0);
    }
    return *this;
}

CBitString& CBitString::padTo(int length) {
    while (size() < length) {
        bits_.push_back(false);
    }
    return *this;
}

uint32_t CBitString::bitsAt(int start, int width) const {
    uint32_t value = 0;
    for (int i = start; i < start + width; ++i) {
        // Bits past the end read as zero, so a read near the tail is padded rather than out of
        // range.
        const bool bit = i < size() && bits_[static_cast<size_t>(i)];
        value = (value << 1) | (bit ? 1u : 0u);
    }
    return value;
}

int32_t CBitString::wordAt(int start) const { return static_cast<int32_t>(bitsAt(start, 32)); }

std::vector<int> halfByteIndices(int n, int half) {
    std::vector<int> indices;
    // At width 4 each half is four consecutive bytes: half 0 takes bytes 0 to 3, half 1 bytes 4 to
    // 7.
    if (n == 4) {
        for (int i = 0; i < 4; ++i) {
            indices.push_back(4 * half + i);
        }
        return indices;
    }
    // A row of 16-bit words, high byte first: even words to half 0, odd words to
    // half 1; for odd n the last word is split between the halves.
    for (int word = 0; word < n; ++word) {
        // For n = 5, half 0 gets bytes 0, 1, 4, 5, 8 and half 1 gets 2, 3, 6, 7, 9, so each half
        // holds n bytes.
        const bool splitWord = n % 2 == 1 && word == n - 1;
        if (splitWord) {
            indices.push_back(2 * word + half);
        } else if (word % 2 == half) {
            indices.push_back(2 * word);
            indices.push_back(2 * word + 1);
        }
    }
    return indices;
}

std::vector<uint8_t> assembleBlock(int n, const CBitString& half0, const CBitString& half1) {
    std::vector<uint8_t> block(static_cast<size_t>(2 * n), 0);
    const CBitString* halves[] = {&half0, &half1};
    for (int half = 0; half < 2; ++half) {
        const std::vector<int> indices = halfByteIndices(n, half);
        for (size_t i = 0; i < indices.size(); ++i) {
            // Byte i of a half's index list takes bits 8i to 8i+7 of that half-stream; a half
            // shorter than 8n bits leaves its last bytes zero.
            block[static_cast<size_t>(indices[i])] =
                static_cast<uint8_t>(halves[half]->bitsAt(static_cast<int>(8 * i), 8));
        }
    }
    return block;
}

CBitString halfStream(const uint8_t* block, int n, int half) {
    CBitString bits;
    for (const int index : halfByteIndices(n, half)) {
        bits.append(block[index], 8);
    }
    return bits;
}

}  // namespace ZQLib::ZQ::CodecTesting
