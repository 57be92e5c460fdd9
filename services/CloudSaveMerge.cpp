/*
 * Lays the local entries over a copy of the saved game, then compares the outcome with the saved
 * game.
 */
#include "services/CloudSaveMerge.h"

#include <algorithm>

namespace CloudSaveMerge {

Result Merge(const Values& cloud, const Values& local) {
    Result result;
    result.values = cloud;
    for (auto [type, value] : local) {
        auto [it, inserted] = result.values.try_emplace(type, value);
        // Saved 5 and local 8 give 8 for an entry that grows, and 5 for a setting.
        if (!inserted && UserDataManager::Grows(type)) it->second = std::max(it->second, value);
    }
    for (auto [type, value] : result.values) {
        auto it = cloud.find(type);
        if (value != (it == cloud.end() ? 0.0 : it->second)) result.keptLocal = true;
    }
    return result;
}

} // namespace CloudSaveMerge
