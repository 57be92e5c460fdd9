#include "data/Setting.h"

#include "data/ValueRanges.h"
#include "engine/core/Log.h"

#include <set>
#include <sstream>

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
    // 0 where the game can play it; a missing bounce speed read as 0 would never end a bounce.
    const ValueRange* range = SettingRange(key);
    const float value = range ? static_cast<float>(range->Clamp(0)) : 0;
    if (ReportedMissing().emplace(key).second) {
        std::ostringstream text;
        text << "Missing setting row: " << key << " (read as " << value << ")";
        eng::Log::Error(text.str());
    }
    return value;
}

void SettingData::ClearForTests() {
    _settings().ClearForTests();
    ReportedMissing().clear();
}

} // namespace Dovr
