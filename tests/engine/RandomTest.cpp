/*
 * Draws from the shared random source through its static calls, checking bounds for integers and
 * floats, then replay. Each test seeds first, so its draws do not depend on what ran before.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using eng::Random;

TEST(Random, IntegerDrawExcludesTheUpperBoundAndReachesEveryValue) {
    Random::Seed(1);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 3u);
    // With no value to pick, as in 5 to 5 or the reversed 5 to 2, the draw returns its first
    // argument.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
}

TEST(Random, FloatDrawStaysWithinBothBounds) {
    Random::Seed(2);
    for (int i = 0; i < 2000; ++i) {
        float v = Random::Range(-1.5f, 2.5f);
        ASSERT_GE(v, -1.5f);
        ASSERT_LE(v, 2.5f);
    }
    EXPECT_EQ(Random::Range(4.0f, 4.0f), 4.0f);
}

TEST(Random, TheSameSeedReplaysTheSameDraws) {
    auto draws = [] {
        Random::Seed(7);
        std::vector<float> out;
        for (int i = 0; i < 20; ++i)
            out.push_back(static_cast<float>(Random::Range(0, 100)) + Random::Range(0.f, 1.f));
        return out;
    };
    EXPECT_EQ(draws(), draws());
}
