/*
 * Draws the random traits of one obstacle for a score. The first balance row whose band holds the
 * score gives the chances and the highest speed level; sizes and speeds are then read from the
 * settings by key. Normal and hard mode share the row walk and the key building and differ in
 * their tables and setting keys. Both indexes are filled by the Init of their table assets, which
 * has to run before the first draw.
 */
#include "data/Balance.h"

#include "data/Setting.h"
#include "engine/core/Random.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>

namespace Dovr {
namespace {
// The draws in their fixed order; Mode supplies the mode's arc lengths and speeds.
template <class Mode> ObstacleState DrawState(const std::deque<Mode>& rows, int score) {
    // Returned as it is when no row holds the score: scale 0, speeds 0 and every flag false.
    ObstacleState state;
    for (const Mode& row : rows) {
        // Both ends belong to the band. Where bands overlap, the row added first wins, as the loop
        // stops at its first match.
        if (row.score_min > score || score > row.score_max) continue;
        state.scale = Mode::GetObstacleScale(row.prob_s, row.prob_m, row.prob_l);
        state.isHaveTwiceObstacle = Mode::GetProbability(row.prob_twice);
        state.isHave2Layer = Mode::GetProbability(row.prob_2layer);
        // Inner and outer thorns are separate draws from the same chance: at 50, about one
        // obstacle in four has both.
        state.isHaveInnerThorn = Mode::GetProbability(row.thorn_prob);
        state.isHaveOuterThorn = Mode::GetProbability(row.thorn_prob);
        state.innerSize = Mode::GetObstacleSize();
        state.outerSize = Mode::GetObstacleSize();
        state.innerSpeed = Mode::GetObstacleRoationSpeed(row.rotation_speed);
        state.outerSpeed = Mode::GetObstacleRoationSpeed(row.rotation_speed);
        state.innerDir = Mode::GetProbability(row.rotation_dir1);
        state.outerDir = Mode::GetProbability(row.rotation_dir2);
        break;
    }
    return state;
}

// A level's speed key, written into `buffer`: the draw for every obstacle builds no string.
using KeyBuffer = std::array<char, 48>; // the prefix, any int and the suffix fit
// The view points into `buffer`, which must outlive it. Level 3 with "_hard" gives
// "Rotation_Speed_setting3_hard"; the longest key takes 22 + 11 + 5 = 38 of the 48 characters.
std::string_view SpeedKey(KeyBuffer& buffer, int level, std::string_view suffix) {
    constexpr std::string_view prefix = "Rotation_Speed_setting";
    char* end = std::copy(prefix.begin(), prefix.end(), buffer.data());
    end = std::to_chars(end, buffer.data() + buffer.size(), level).ptr;
    end = std::copy(suffix.begin(), suffix.end(), end);
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}
constexpr std::string_view kHardSuffix = "_hard";

// Levels 0 to count, both included.
int DrawLevel(int count) {
    // The integer range leaves out its upper bound, hence count + 1: a count of 2 draws 0, 1 or 2.
    // At the largest int that sum would overflow, so there the top level itself is left out.
    return count == std::numeric_limits<int>::max() ? eng::Random::Range(0, count)
                                                    : eng::Random::Range(0, count + 1);
}
} // namespace

float BalanceRow::GetObstacleScale(int s, int m, int /*l*/) {
    // One draw from 0 to 99 decides. With s 30 and m 50, 0 to 29 is small, 30 to 80 is mid and 81
    // to 99 is large.
    const int r = eng::Random::Range(0, 100);
    if (r < s) return SettingData::GetValue("Circle_size_small");
    if (r > s + m) return SettingData::GetValue("Circle_size_large");
    return SettingData::GetValue("Circle_size_mid");
}

bool BalanceRow::GetProbability(int prob) {
    // The draw is 0 to 99, so a chance of 0 never succeeds and 100 always does.
    return eng::Random::Range(0, 100) < prob;
}

ObstacleState Balance::GetObstacleState(int score) {
    return DrawState(BalanceData::_balances().Records(), score);
}

float Balance::GetObstacleSize() {
    return eng::Random::Range(SettingData::GetValue("Object_size_min"),
                              SettingData::GetValue("Object_size_max"));
}

float Balance::GetObstacleRoationSpeed(int count) {
    KeyBuffer key;
    // `count` is the highest level, not a speed; the speed is the setting stored under the drawn
    // level's key.
    return SettingData::GetValue(SpeedKey(key, DrawLevel(count), ""));
}

std::string Balance::RotationSpeedKey(int level) {
    KeyBuffer key;
    // Copied into a string because the buffer ends with this call.
    return std::string(SpeedKey(key, level, ""));
}

ObstacleState BalanceForHard::GetObstacleState(int score) {
    return DrawState(BalanceForHardData::_balanceForHards().Records(), score);
}

float BalanceForHard::GetObstacleSize() {
    return eng::Random::Range(SettingData::GetValue("Object_size_min_hard"),
                              SettingData::GetValue("Object_size_max_hard"));
}

float BalanceForHard::GetObstacleRoationSpeed(int count) {
    KeyBuffer key;
    return SettingData::GetValue(SpeedKey(key, DrawLevel(count), kHardSuffix));
}

std::string BalanceForHard::RotationSpeedKey(int level) {
    KeyBuffer key;
    return std::string(SpeedKey(key, level, kHardSuffix));
}

SpreadDictinaryTemplete<Balance>& BalanceData::_balances() {
    // Built on first use, so it exists whenever the first Init or lookup comes.
    static SpreadDictinaryTemplete<Balance> index;
    return index;
}

SpreadDictinaryTemplete<BalanceForHard>& BalanceForHardData::_balanceForHards() {
    static SpreadDictinaryTemplete<BalanceForHard> index;
    return index;
}

} // namespace Dovr
