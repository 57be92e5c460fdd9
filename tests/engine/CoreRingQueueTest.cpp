#include "engine/core/RingQueue.h"

#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using eng::RingQueue;

// Pushes and pops in a pattern that wraps the buffer's end and grows it while wrapped: the
// queue holds what a deque does, in the same order, at every step.
TEST(CoreRingQueue, KeepsFirstInFirstOutAcrossWrapsAndGrowth) {
    RingQueue<int> queue;
    std::deque<int> expected;
    int next = 0;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < round % 7 + 1; ++i) {
            queue.push_back(next);
            expected.push_back(next++);
        }
        for (int i = 0; i < round % 5 && !expected.empty(); ++i) {
            ASSERT_EQ(queue.front(), expected.front()) << "round " << round;
            queue.pop_front();
            expected.pop_front();
        }
        ASSERT_EQ(queue.size(), expected.size()) << "round " << round;
        ASSERT_TRUE(std::equal(queue.begin(), queue.end(), expected.begin(), expected.end()))
            << "round " << round;
        if (!expected.empty()) {
            EXPECT_EQ(queue.back(), expected.back());
            EXPECT_EQ(queue[queue.size() / 2], expected[expected.size() / 2]);
        }
    }
}

// What a popped slot held is let go at once, not when the slot is next written.
TEST(CoreRingQueue, APoppedSlotHoldsNothingOn) {
    RingQueue<std::shared_ptr<int>> queue;
    auto value = std::make_shared<int>(1);
    queue.push_back(value);
    queue.pop_front();
    EXPECT_EQ(value.use_count(), 1);
    EXPECT_TRUE(queue.empty());
}
