#pragma once

#include "data/ScriptableObjInit.h"
#include "data/SpreadDictinaryTemplete.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Dovr {

// What one obstacle draws from its balance row.
struct ObstacleState {
    float scale = 0;
    bool isHaveTwiceObstacle = false;
    bool isHave2Layer = false;
    bool isHaveInnerThorn = false;
    bool isHaveOuterThorn = false;
    float innerSpeed = 0, outerSpeed = 0; // degrees per second
    float innerSize = 0, outerSize = 0;   // arc lengths in degrees
    bool innerDir = false, outerDir = false;
};

// The fields shared by both balance tables, and the draws that do not depend on the mode.
struct BalanceRow {
    std::string uid;
    std::int32_t score_min = 0;
    std::int32_t score_max = 0;
    std::int32_t prob_s = 0;
    std::int32_t prob_m = 0;
    std::int32_t prob_l = 0;
    std::int32_t rotation_speed = 0;
    std::int32_t prob_twice = 0;
    std::int32_t prob_2layer = 0;
    std::int32_t thorn_prob = 0;
    std::int32_t rotation_dir1 = 0;
    std::int32_t rotation_dir2 = 0;

    // `l` is accepted and ignored: large is what small and medium leave.
    static float GetObstacleScale(int s, int m, int l);
    static bool GetProbability(int prob);
};

struct Balance : BalanceRow {
    static constexpr std::string_view TypeName = "Dovr.Balance";
    static ObstacleState GetObstacleState(int score);
    static float GetObstacleSize();
    static float GetObstacleRoationSpeed(int count);
    static std::string RotationSpeedKey(int level);
};

struct BalanceForHard : BalanceRow {
    static constexpr std::string_view TypeName = "Dovr.BalanceForHard";
    static ObstacleState GetObstacleState(int score);
    static float GetObstacleSize();
    static float GetObstacleRoationSpeed(int count);
    static std::string RotationSpeedKey(int level);
};

class BalanceData : public ScriptableObjInit {
public:
    std::vector<Balance> balances;
    void Init() override { _balances().AddAll(balances); }
    static const Balance* Get(std::string_view key) { return _balances().Get(key); }
    static SpreadDictinaryTemplete<Balance>& _balances();
};

class BalanceForHardData : public ScriptableObjInit {
public:
    std::vector<BalanceForHard> balanceForHards;
    void Init() override { _balanceForHards().AddAll(balanceForHards); }
    static const BalanceForHard* Get(std::string_view key) { return _balanceForHards().Get(key); }
    static SpreadDictinaryTemplete<BalanceForHard>& _balanceForHards();
};

} // namespace Dovr
