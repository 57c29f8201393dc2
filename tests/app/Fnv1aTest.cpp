// The content hash behind the overview's song stamps and the backup's fingerprints: its
// values are kept in backup manifests, so they are pinned to the published FNV-1a ones.
#include <gtest/gtest.h>

#include <string>

#include "app/Fnv1a.h"

namespace {

using ZQApp::CFnv1a;

uint64_t HashOf(const std::string& text) {
    CFnv1a hash;
    hash.Add(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return hash.Value();
}

TEST(Fnv1a, GivesThePublishedValues) {
    EXPECT_EQ(HashOf(""), 0xCBF29CE484222325ull);
    EXPECT_EQ(HashOf("a"), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(HashOf("foobar"), 0x85944171F73967E8ull);
}

TEST(Fnv1a, ANumberIsHashedAsItsLowBytesLeastSignificantFirst) {
    CFnv1a numbers;
    numbers.AddNumber(0x6F6F66, 3);        // "foo"
    numbers.AddNumber(0xFFFF00726162, 3);  // "bar": the bytes above the third are left out
    EXPECT_EQ(numbers.Value(), HashOf("foobar"));
}

}  // namespace
