#pragma once

#include "server/HttpFront.h"

#include <string>
#include <string_view>
#include <vector>

namespace player_service {

// Which web origins (scheme://host[:port], exactly as a browser sends them in `Origin`) may call
// the service from a page: a browser build of the game. None by default; "*" allows any.
class CorsPolicy {
public:
    explicit CorsPolicy(std::vector<std::string> origins) : origins_(std::move(origins)) {}

    bool Allows(std::string_view origin) const;
    // Whether the request is a browser's preflight for a call from an allowed origin.
    bool IsPreflight(const HttpRequest& request) const;
    // The headers that let the page read the answer (none for an origin not allowed), and
    // `Vary: Origin` whenever origins are set, so that caches keep answers apart.
    void AddHeaders(const HttpRequest& request, HttpReply& reply) const;

private:
    std::vector<std::string> origins_;
};

} // namespace player_service
