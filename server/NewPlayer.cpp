#include "server/NewPlayer.h"

#include "server/Secrets.h"

namespace player_service {
namespace {

constexpr size_t kKeyBytes = 16; // 128-bit keys
constexpr size_t kNameBytes = 4;

} // namespace

std::string DeviceHash(std::string_view realm, std::string_view device_id) {
    // Length-prefixed so that no realm/device split can collide with another.
    std::string joined = std::to_string(realm.size()) + ":";
    joined.append(realm);
    joined.append(device_id);
    return Sha256(joined);
}

Player DrawPlayer() {
    return {"player-" + RandomHex(kNameBytes), RandomHex(kKeyBytes), RandomHex(kKeyBytes)};
}

} // namespace player_service
