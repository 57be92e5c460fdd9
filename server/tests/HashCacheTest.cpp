#include "server/HashCache.h"

#include <gtest/gtest.h>
#include <string>

namespace player_service {
namespace {

std::string Digest(int i) {
    // Spread over the first byte as SHA-256 digests are, so every shard fills.
    std::string digest(32, '\0');
    digest[0] = static_cast<char>(i * 37);
    digest[31] = static_cast<char>(i);
    digest[30] = static_cast<char>(i >> 8);
    return digest;
}

// Far more entries than fit: what was just remembered is found, what never was is not, and no
// value is ever handed out under another digest.
TEST(HashCacheTest, FindsWhatWasRememberedAndNothingElseWhenFull) {
    HashCache<int> cache(64);
    for (int i = 0; i < 5000; ++i) {
        cache.Remember(Digest(i), i);
        ASSERT_EQ(cache.Find(Digest(i)), i);
    }
    int found = 0;
    for (int i = 0; i < 5000; ++i) {
        if (auto value = cache.Find(Digest(i))) {
            EXPECT_EQ(*value, i);
            ++found;
        }
    }
    EXPECT_LE(found, 64 + 16);
    EXPECT_FALSE(cache.Find(Digest(5001)));
    EXPECT_FALSE(cache.Find(""));
}

} // namespace
} // namespace player_service
