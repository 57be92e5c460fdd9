#pragma once

#include <optional>

namespace util {

// Stored and table numbers are doubles, and any of them may be NaN, infinite or huge (a
// damaged entry, a foreign cloud copy, a mistyped table): casting such a value to int is
// undefined behaviour, so every such conversion goes through these.

// The whole part of `value`, or nothing when it does not fit an int.
std::optional<int> WholePart(double value);
// `value` itself when it is a whole number that fits an int, else nothing.
std::optional<int> ExactInt(double value);

} // namespace util
