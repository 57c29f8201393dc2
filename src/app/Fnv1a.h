#pragma once

#include <cstddef>
#include <cstdint>

namespace ZQApp {

// 64-bit FNV-1a: a quick hash that tells one content from another (not one made to
// collide on purpose). Its values are kept in files (a backup's manifest), so they must
// never change.
class CFnv1a {
public:
    void Add(const uint8_t* bytes, size_t count) {
        uint64_t value = value_;
        for (size_t i = 0; i < count; ++i) {
            value = (value ^ bytes[i]) * kPrime;
        }
        value_ = value;
    }
    // The `bytes` low bytes of `value`, the least significant first.
    void AddNumber(uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            value_ = (value_ ^ ((value >> (8 * i)) & 0xFF)) * kPrime;
        }
    }
    uint64_t Value() const { return value_; }

private:
    static constexpr uint64_t kPrime = 0x100000001B3ull;
    uint64_t value_ = 0xCBF29CE484222325ull;
};

}  // namespace ZQApp
