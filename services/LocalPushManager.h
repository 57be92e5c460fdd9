#pragma once

#include "engine/device/Device.h"

#include <string>
#include <string_view>

// Turns the notification table into schedule calls on the native plugin: every row becomes
// one reminder, identified by its uid, fireDay calendar days from now at its time of day.
// Holds no state; main thread only.
class LocalPushManager {
public:
    static LocalPushManager& instance();

    // `force` first clears everything the game scheduled, then every row is scheduled again.
    void UpdateAllLocalPushes(bool force);
    void UpdatePush();
    void RemoveAllLocalPushes();
    void RemovePush(std::string_view key);

    // "yyyyMMddHHmmss", each field zero-padded.
    static std::string ConvertDateToLocalPushString(const eng::LocalDateTime& date);
};
