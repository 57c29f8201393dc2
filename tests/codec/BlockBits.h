#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Test-side handling of the raw bits of a compressed block, written straight from the
// byte layout so that the codec's own packing is checked against it.
namespace ZQLib::ZQ::CodecTesting {

// A half-stream as a row of bits, first bit first.
class CBitString {
public:
    // Appends the low `width` bits of value, most significant first.
    CBitString& append(int64_t value, int width);
    // Appends zero bits until the string is `length` bits long.
    CBitString& padTo(int length);
    // The signed 32-bit word made of the 32 bits from `start` on (zeros past the end).
    int32_t wordAt(int start) const;
    // The unsigned value of `width` bits from `start` on.
    uint32_t bitsAt(int start, int width) const;
    int size() const { return static_cast<int>(bits_.size()); }

private:
    std::vector<bool> bits_;
};

// Which block bytes form half 0 and half 1 at width n, in stream order.
std::vector<int> halfByteIndices(int n, int half);

// Spreads two half-streams of 8n bits each over a block of 2n bytes.
std::vector<uint8_t> assembleBlock(int n, const CBitString& half0, const CBitString& half1);

// The two half-streams of a block.
CBitString halfStream(const uint8_t* block, int n, int half);

}  // namespace ZQLib::ZQ::CodecTesting
