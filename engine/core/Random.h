#pragma once

#include <cstdint>

namespace eng {

// The game's one source of random draws. The mapping from the generator's output to a range
// is our own, so a seed gives the same draws whatever standard library the build uses.
class Random {
public:
    // An integer in [lo, hi); lo when hi <= lo.
    static int Range(int lo, int hi);
    // A float in [lo, hi], both bounds included (the bounds may come in either order).
    static float Range(float lo, float hi);
    static void Seed(std::uint64_t seed);
};

} // namespace eng
