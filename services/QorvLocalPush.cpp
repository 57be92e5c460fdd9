/*
 * Turns each notification request into a named NativeBridge call with text arguments and keeps no
 * state of its own.
 */
#include "services/QorvLocalPush.h"

#include "services/NativeBridge.h"

#include <string>

namespace QorvLib {

void QorvLocalPush::AddLocalPush(std::string_view key, std::string_view date, std::string_view msg,
                                 int badgeCnt, std::string_view picturePathForAndroid) {
    // The date is passed on unparsed, so the caller must already have it in the expected form. The
    // badge count becomes decimal text: 3 travels as "3".
    NativeBridge::Invoke({"QorvLocalPush.AddLocalPush",
                          {{"key", std::string(key)},
                           {"date", std::string(date)},
                           {"msg", std::string(msg)},
                           {"badgeCnt", std::to_string(badgeCnt)},
                           {"picturePathForAndroid", std::string(picturePathForAndroid)}}});
}

void QorvLocalPush::RemoveLocalPush(std::string_view key) {
    NativeBridge::Invoke({"QorvLocalPush.RemoveLocalPush", {{"key", std::string(key)}}});
}

void QorvLocalPush::RemoveAllLocalPushes() {
    NativeBridge::Invoke({"QorvLocalPush.RemoveAllLocalPushes", {}});
}

} // namespace QorvLib
