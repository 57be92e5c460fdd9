#include "engine/routine/RoutinePool.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define REEFDASH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define REEFDASH_ASAN 1
#endif
#endif

using namespace eng::detail;

namespace {
struct PoolCase {
    std::size_t freed; // the size of the block given back
    std::size_t asked; // the size asked for next
    bool sameBlock;    // whether that block comes back
};

class RoutinePoolTest : public ::testing::TestWithParam<PoolCase> {};

// A freed block heads its size's list, so the next ask of that size gets it whatever the
// pool held before; a block above the largest size kept goes back to the heap.
TEST_P(RoutinePoolTest, HandsBackAFreedBlockOnlyToItsOwnSizeBelowTheLimit) {
    const PoolCase& c = GetParam();
    void* freed = AllocateRoutineBlock(c.freed);
    FreeRoutineBlock(freed, c.freed);
    bool kept = c.freed <= 2048;
    // Without AddressSanitizer's quarantine the heap may hand a freed address out again, so
    // a block given to the heap is told from a kept one by its poisoning only.
#ifdef REEFDASH_ASAN
    // Kept blocks stay readable for their link only; the heap poisons all of a freed block.
    EXPECT_EQ(__asan_address_is_poisoned(freed), kept ? 0 : 1) << c.freed;
    if (kept) {
        EXPECT_EQ(__asan_address_is_poisoned(static_cast<char*>(freed) + sizeof(void*)), 1)
            << c.freed;
    }
#endif
    void* next = AllocateRoutineBlock(c.asked);
    if (c.sameBlock) {
        EXPECT_EQ(next, freed) << c.freed << " then " << c.asked;
    } else if (kept) {
        EXPECT_NE(next, freed) << c.freed << " then " << c.asked;
    }
    FreeRoutineBlock(next, c.asked);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoutinePoolTest,
                         ::testing::Values(PoolCase{0, 0, true}, PoolCase{0, 64, true},
                                           PoolCase{1, 64, true}, PoolCase{64, 64, true},
                                           PoolCase{64, 65, false}, PoolCase{65, 128, true},
                                           PoolCase{128, 129, false}, PoolCase{2048, 2048, true},
                                           PoolCase{2048, 1985, true}, PoolCase{2049, 2049, false},
                                           PoolCase{4096, 4096, false}),
                         [](const auto& info) {
                             return "Free" + std::to_string(info.param.freed) + "Ask" +
                                    std::to_string(info.param.asked);
                         });
} // namespace
