/*
 * Looks up the range a table number must stay in, by setting key or by table class and column. A
 * lookup searches small constant arrays and returns a pointer to the range, or null when none
 * applies. Rotation speed settings are not listed by name but recognised by comparing the key with
 * those Balance and BalanceForHard make for each level. Clamp then brings a value to the nearer
 * end.
 */
#include "data/ValueRanges.h"

#include "data/Balance.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>

namespace Dovr {
namespace {
struct NamedRange {
    std::string_view name;
    ValueRange range;
};

// A double holds every 32-bit integer exactly, so 2147483647 itself is in range and nothing above
// it is.
constexpr double AnyScore = std::numeric_limits<std::int32_t>::max();

// Two arcs of 160 cover 320 of the 360 degrees; the 40 left make two gaps of 20.
constexpr ValueRange ArcLength{20, 160,
                               "arc length in degrees: two opposite arcs of 160 leave gaps of 20, "
                               "about what the shark needs"};
constexpr ValueRange RingScale{0.5, 1.2,
                               "obstacle scale: below 0.5 the inner ring is narrower than two "
                               "sharks, above 1.2 neighbouring rings touch at the smallest gap"};
constexpr ValueRange Chance{0, 100, "a chance in percent"};
constexpr ValueRange Points{1, 100, "points for one item"};
constexpr ValueRange WaitingLimit{10, 300, "waiting limit in tenths of a second (1 s to 30 s)"};
constexpr ValueRange GaugeStep{0, 1000, "fever gauge step, against Fever_gauge_max"};
constexpr ValueRange RotationSpeed{0, 360, "degrees per second: at most one turn a second"};

// Find takes the first row with the name, so a second row for the same key would have no effect.
// Fever_gauge_max and familyshark_appearance_interval start at 1 because both are divisors:
// clamping raises a 0 to 1.
constexpr NamedRange Settings[] = {
    {"Gap_Between_Obstacles",
     {300, 600,
      "rise unit between obstacles: below 300 the largest rings touch, above 600 the next "
      "obstacle can be more than half a screen up"}},
    {"Circle_size_small", RingScale},
    {"Circle_size_mid", RingScale},
    {"Circle_size_large", RingScale},
    {"Object_size_min", ArcLength},
    {"Object_size_max", ArcLength},
    {"Object_size_min_hard", ArcLength},
    {"Object_size_max_hard", ArcLength},
    {"Star_appar_chance", Chance},
    {"Shark_appar_chance", Chance},
    {"Score_drop", Points},
    {"Score_star", Points},
    {"Score_shark", Points},
    {"Fever_charge_start", {1, 100, "combo from which arrivals charge the fever gauge"}},
    {"Fever_gauge_charge", GaugeStep},
    {"Fever_Family_shark", GaugeStep},
    {"Fever_gauge_max", {1, 1000, "the full fever gauge; the gauge divides by it"}},
    {"Fever_time", {1, 30, "seconds a fever lasts; the last second flashes"}},
    {"Return_Speed",
     {100, 3600,
      "bounce factor (dt x dt x value per frame): below 100 a bounce takes seconds, from 3600 it "
      "is over in one frame"}},
    {"Die_time_stop", WaitingLimit},
    {"Die_time_stop_hard", WaitingLimit},
    {"Die_time_Hurry", {0, 10, "seconds of warning before the waiting limit"}},
    {"familyshark_appearance_interval",
     {1, 10000, "points between cheering sharks; the score is divided by it"}},
};

// rotation_speed is bounded by the same constant that limits IsRotationSpeedKey, so raising
// MaxRotationLevel widens the levels a row may draw and the setting keys recognised together.
constexpr NamedRange BalanceColumns[] = {
    {"score_min", {0, AnyScore, "a score"}},
    {"score_max", {0, AnyScore, "a score"}},
    {"prob_s", Chance},
    {"prob_m", Chance},
    {"prob_l", Chance},
    {"rotation_speed",
     {0, MaxRotationLevel, "the highest rotation level drawn; each needs its setting row"}},
    {"prob_twice", Chance},
    {"prob_2layer", Chance},
    {"thorn_prob", Chance},
    {"rotation_dir1", Chance},
    {"rotation_dir2", Chance},
};

constexpr NamedRange MedalColumns[] = {
    {"minScore", {0, AnyScore, "a score"}},
    {"maxScore", {0, AnyScore, "a score"}},
    {"grade", {0, 100, "the percentage the speech shows; 0 hides the bubble"}},
};

constexpr NamedRange CharacterColumns[] = {
    {"count", {0, AnyScore, "the value the unlock entry must reach"}},
};

constexpr NamedRange PushColumns[] = {
    {"fireDay", {0, 365, "days from the launch to the reminder"}},
    {"fireTime", {0, 235959, "time of day HHMMSS"}},
};

// The pointer stays good for the whole run, since the arrays passed in are static constants.
const ValueRange* Find(std::span<const NamedRange> ranges, std::string_view name) {
    auto it = std::find_if(ranges.begin(), ranges.end(),
                           [&](const NamedRange& r) { return r.name == name; });
    return it == ranges.end() ? nullptr : &it->range;
}

// Normal and hard tables share one set of columns. An unknown class gives an empty span, in which
// Find finds nothing, so ColumnRange returns null.
std::span<const NamedRange> ColumnsOf(std::string_view tableClass) {
    if (tableClass == "BalanceData" || tableClass == "BalanceForHardData") return BalanceColumns;
    if (tableClass == "MedalData" || tableClass == "MedalForHardData") return MedalColumns;
    if (tableClass == "PlayerCharacterData") return CharacterColumns;
    if (tableClass == "LocalPushData") return PushColumns;
    return {};
}

bool IsRotationSpeedKey(std::string_view key) {
    // Both ends count: levels 0 to 20 are tried, each with the normal and the hard key.
    for (int level = 0; level <= MaxRotationLevel; ++level) {
        if (key == Balance::RotationSpeedKey(level) ||
            key == BalanceForHard::RotationSpeedKey(level))
            return true;
    }
    return false;
}
} // namespace

double ValueRange::Clamp(double value) const {
    // With 300 to 600, 250 gives 300, 450 stays and 1e30 gives 600. std::clamp needs lowest not
    // above highest, which a new row must keep.
    return std::clamp(value, lowest, highest);
}

const ValueRange* SettingRange(std::string_view key) {
    if (const ValueRange* range = Find(Settings, key)) return range;
    return IsRotationSpeedKey(key) ? &RotationSpeed : nullptr;
}

const ValueRange* ColumnRange(std::string_view tableClass, std::string_view column) {
    return Find(ColumnsOf(tableClass), column);
}

} // namespace Dovr
