#pragma once

#include <string_view>

namespace QorvLib {

// The phone's push service, through NativeBridge. Class-wide only.
class QorvPush {
public:
    // Sets up the push service on the phone; the desktop has nothing to set up, so it does
    // nothing here (not even a log line).
    static void Initialize(std::string_view androidDrawableIconName, int color);
    static void RegisterPush();
    static void UnregisterPush();
    static void SetBadgeCnt(int badgeCnt);
};

} // namespace QorvLib
