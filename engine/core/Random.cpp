#include "engine/core/Random.h"

#include <algorithm>
#include <limits>
#include <random>

namespace eng {
namespace {
std::mt19937_64& Source() {
    static std::mt19937_64 source{std::random_device{}()};
    return source;
}
} // namespace

int Random::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejecting the top remainder keeps every value equally likely.
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t limit = max - max % span;
    std::uint64_t draw;
    do {
        draw = Source()();
    } while (draw >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(draw % span));
}

float Random::Range(float lo, float hi) {
    if (hi < lo) std::swap(lo, hi);
    // 53 random bits over 2^53 - 1 steps reach 1.0 exactly, so hi can be drawn.
    const double unit =
        static_cast<double>(Source()() >> 11) / static_cast<double>((1ull << 53) - 1);
    const double value = lo + (static_cast<double>(hi) - lo) * unit;
    return std::clamp(static_cast<float>(value), lo, hi);
}

void Random::Seed(std::uint64_t seed) {
    Source().seed(seed);
}

} // namespace eng
