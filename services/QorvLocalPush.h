#pragma once

#include <string_view>

namespace QorvLib {

// Local notifications scheduled by the native plugin, through NativeBridge. Class-wide only.
class QorvLocalPush {
public:
    // `date` is the 14-digit local moment "yyyyMMddHHmmss".
    static void AddLocalPush(std::string_view key, std::string_view date, std::string_view msg,
                             int badgeCnt, std::string_view picturePathForAndroid);
    static void RemoveLocalPush(std::string_view key);
    static void RemoveAllLocalPushes();
};

} // namespace QorvLib
