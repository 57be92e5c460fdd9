#pragma once

#include "server/Store.h"

#include <span>
#include <string>
#include <string_view>

namespace player_service {

// A store's schema is the list of steps that built it: step i takes version i to version i + 1.
// Steps are only ever appended, so a database of any earlier version is brought up to date by
// the steps after its own. The version a database records is that of the service that last
// migrated it; one newer than this service knows is refused before anything is changed, as its
// rows may mean what this service does not understand.
inline std::span<const char* const> StepsFrom(long long found, std::span<const char* const> steps,
                                              std::string_view store) {
    if (found < 0 || static_cast<unsigned long long>(found) > steps.size())
        throw StoreError(std::string(store) + " schema version " + std::to_string(found) +
                         " is not one this service knows (0 to " + std::to_string(steps.size()) +
                         "); run a service at least as new as the one that wrote it");
    return steps.subspan(static_cast<size_t>(found));
}

} // namespace player_service
