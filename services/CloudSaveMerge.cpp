#include "services/CloudSaveMerge.h"

#include <algorithm>
#include <array>
#include <utility>

namespace CloudSaveMerge {

namespace {

// Note that BestScore holds the crazy-mode best and BestScoreInCrazyMode the normal one; both
// grow. The day of the counter follows the saved game with the settings, its count grows.
constexpr std::array<std::pair<Type, Rule>, 19> kRules{{
    {Type::FirstLogin, Rule::Grows},
    {Type::BgmVolume, Rule::FollowsCloud},
    {Type::SoundVolume, Rule::FollowsCloud},
    {Type::IsVibrate, Rule::FollowsCloud},
    {Type::Language, Rule::FollowsCloud},
    {Type::BestScore, Rule::Grows},
    {Type::IsConfirmReiviewDialog, Rule::Grows},
    {Type::Day, Rule::FollowsCloud},
    {Type::BestScoreCount, Rule::Grows},
    {Type::GamePlayPerDay, Rule::Grows},
    {Type::TutoCheck, Rule::Grows},
    {Type::Skin1, Rule::Grows},
    {Type::Skin2, Rule::Grows},
    {Type::Skin3, Rule::Grows},
    {Type::Skin4, Rule::Grows},
    {Type::ReviveCount, Rule::Grows},
    {Type::IsOpenCrazyMode, Rule::Grows},
    {Type::CurrentCharacter, Rule::FollowsCloud},
    {Type::BestScoreInCrazyMode, Rule::Grows},
}};

} // namespace

// An entry added without a rule can only lose nothing.
Rule RuleOf(Type type) {
    for (auto [entry, rule] : kRules)
        if (entry == type) return rule;
    return Rule::Grows;
}

Result Merge(const Values& cloud, const Values& local) {
    Result result;
    result.values = cloud;
    for (auto [type, value] : local) {
        auto [it, inserted] = result.values.try_emplace(type, value);
        if (!inserted && RuleOf(type) == Rule::Grows) it->second = std::max(it->second, value);
    }
    for (auto [type, value] : result.values) {
        auto it = cloud.find(type);
        if (value != (it == cloud.end() ? 0.0 : it->second)) result.keptLocal = true;
    }
    return result;
}

} // namespace CloudSaveMerge
