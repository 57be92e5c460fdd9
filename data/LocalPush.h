/*
 * Describes one notification row and the table asset that carries such rows. Init copies the rows
 * into a class-wide index, and Get and EnumerateList read only that index.
 */
#pragma once

#include "data/ScriptableObjInit.h"
#include "data/SpreadDictinaryTemplete.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Dovr {

struct LocalPush {
    static constexpr std::string_view TypeName = "Dovr.LocalPush";
    std::string uid;
    std::int32_t fireDay = 0;
    // Leading zeros vanish in the number: 93000 is 09:30:00.
    std::int32_t fireTime = 0; // HHMMSS as decimal digits
    std::string message;       // a string key, or the text itself
};

class LocalPushData : public ScriptableObjInit {
public:
    std::vector<LocalPush> localPushs;
    void Init() override { _localPushs().AddAll(localPushs); }
    static const LocalPush* Get(std::string_view key) { return _localPushs().Get(key); }
    // A copy in insertion order; changing it leaves the index as it was.
    static std::vector<LocalPush> EnumerateList() { return _localPushs().EnumerateList(); }
    static SpreadDictinaryTemplete<LocalPush>& _localPushs();
};

} // namespace Dovr
