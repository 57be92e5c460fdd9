/*
 * Forwards push registration, its withdrawal and the badge number to NativeBridge as named calls.
 */
#include "services/QorvPush.h"

#include "services/NativeBridge.h"

#include <string>

namespace QorvLib {

void QorvPush::Initialize(std::string_view, int) {}

void QorvPush::RegisterPush() {
    NativeBridge::Invoke({"QorvPush.RegisterPush", {}});
}

void QorvPush::UnregisterPush() {
    NativeBridge::Invoke({"QorvPush.UnregisterPush", {}});
}

void QorvPush::SetBadgeCnt(int badgeCnt) {
    // The count travels as decimal text: 5 becomes "5".
    NativeBridge::Invoke({"QorvPush.SetBadgeCnt", {{"badgeCnt", std::to_string(badgeCnt)}}});
}

} // namespace QorvLib
