/*
 * Writes numbers with std::to_chars and no precision, which gives the shortest round-trip text
 * whatever the locale.
 */
#include "util/NumberText.h"

#include <array>
#include <charconv>

namespace {
template <class T> std::string Shortest(T value) {
    // The longest such text for a double, like -2.2250738585072014e-308, takes 24 characters, so
    // it always fits.
    std::array<char, 32> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}
} // namespace

std::string NumberText(double value) {
    return Shortest(value);
}

std::string NumberText(float value) {
    return Shortest(value);
}
