#pragma once

#include "server/Store.h"

#include <string>
#include <string_view>

namespace player_service {

// Draws of a new player's name may meet a name taken already; this many in a row would mean
// the random generator is broken, not bad luck.
constexpr int kNameAttempts = 8;

// The digest under which a device is found: device ids are never stored in clear.
std::string DeviceHash(std::string_view realm, std::string_view device_id);

// A fresh name and two independent keys for a first registration.
Player DrawPlayer();

} // namespace player_service
