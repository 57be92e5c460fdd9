/*
 * Drops the fraction and checks the range while the number is still a double, so the cast to int
 * only meets values that fit.
 */
#include "util/CheckedInt.h"

#include <cmath>
#include <limits>

namespace util {

std::optional<int> WholePart(double value) {
    // Truncating before the range check lets 2147483647.9 through as 2147483647.
    const double whole = std::trunc(value);
    // Written so that NaN fails both comparisons.
    if (!(whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(whole);
}

std::optional<int> ExactInt(double value) {
    const std::optional<int> whole = WholePart(value);
    // 2.5 has the whole part 2, which differs from it, so the result is nothing; -3.0 gives -3.
    if (!whole || *whole != value) return std::nullopt;
    return whole;
}

} // namespace util
