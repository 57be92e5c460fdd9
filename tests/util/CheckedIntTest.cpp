/*
 * Runs one table of doubles through WholePart and ExactInt, covering fractions, both ends of the
 * int range, NaN and the infinities.
 */
#include "util/CheckedInt.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();
} // namespace

TEST(CheckedIntTest, ConvertsOnlyWhatAnIntCanHold) {
    struct Case {
        double value;
        // whole drops the fraction towards zero, so -2.5 gives -2; exact is empty if there is any
        // fraction. Both are empty when the whole part lies outside int.
        std::optional<int> whole, exact;
    };
    // Sums such as kMax + 1.0 are computed in double, which holds them exactly, so the edge cases
    // do not overflow int.
    const Case cases[] = {
        {0, 0, 0},
        {-0.0, 0, 0},
        {7, 7, 7},
        {2.5, 2, std::nullopt},
        {-2.5, -2, std::nullopt},
        {-1, -1, -1},
        {0.999, 0, std::nullopt},
        {kMax, kMax, kMax},
        {kMax + 0.5, kMax, std::nullopt}, // its whole part still fits
        {kMax + 1.0, std::nullopt, std::nullopt},
        {kMin, kMin, kMin},
        {kMin - 0.5, kMin, std::nullopt},
        {kMin - 1.0, std::nullopt, std::nullopt},
        {1e300, std::nullopt, std::nullopt},
        {kNaN, std::nullopt, std::nullopt},
        {kInf, std::nullopt, std::nullopt},
        {-kInf, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(util::WholePart(c.value), c.whole);
        EXPECT_EQ(util::ExactInt(c.value), c.exact);
    }
}
