#pragma once

#include <string_view>

namespace Dovr {

// What the game can play, for every number a table holds. The checker reports a value outside
// its range and the loader reads it as the nearer end (logged), so play never meets one: a gap
// of 1e30 would lay path dots for ever, a drop worth 2147483647 would run the score past int.
struct ValueRange {
    double lowest;
    double highest;
    std::string_view use; // what the number does, said in the message

    double Clamp(double value) const;
};

// The highest rotation level a balance row may draw; each level needs its setting row.
inline constexpr int MaxRotationLevel = 20;

// The range of setting `key`; none for a key the game does not read.
const ValueRange* SettingRange(std::string_view key);
// The range of number column `column` of table class `tableClass`; none for a text column.
const ValueRange* ColumnRange(std::string_view tableClass, std::string_view column);

} // namespace Dovr
