#include "data/Setting.h"

#include "engine/core/Log.h"

#include <set>

namespace Dovr {
namespace {
std::set<std::string, std::less<>>& ReportedMissing() {
    static std::set<std::string, std::less<>> keys;
    return keys;
}
} // namespace

SpreadDictinaryTemplete<Setting>& SettingData::_settings() {
    static SpreadDictinaryTemplete<Setting> index;
    return index;
}

float SettingData::GetValue(std::string_view key) {
    if (const Setting* setting = Get(key)) return setting->value;
    if (ReportedMissing().emplace(key).second)
        eng::Log::Error("Missing setting row: " + std::string(key) + " (read as 0)");
    return 0;
}

void SettingData::ClearForTests() {
    _settings().ClearForTests();
    ReportedMissing().clear();
}

} // namespace Dovr
