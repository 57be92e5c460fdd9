#pragma once

#include "data/ScriptableObjInit.h"
#include "data/SpreadDictinaryTemplete.h"

#include <string>
#include <string_view>
#include <vector>

namespace Dovr {

struct Setting {
    static constexpr std::string_view TypeName = "Dovr.Setting";
    std::string uid;
    float value = 0;
};

class SettingData : public ScriptableObjInit {
public:
    std::vector<Setting> settings;
    void Init() override { _settings().AddAll(settings); }

    static const Setting* Get(std::string_view key) { return _settings().Get(key); }
    // The value under `key`; a missing row is a data fault: logged once per key, read as 0, or
    // as the nearer end of the key's range when 0 is outside it.
    static float GetValue(std::string_view key);

    static SpreadDictinaryTemplete<Setting>& _settings();
    static void ClearForTests();
};

} // namespace Dovr
