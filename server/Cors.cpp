/*
 * Decides whether a page from another origin may read a reply, and writes the headers that tell
 * the browser so. AddHeaders asks Allows first, then IsPreflight for the headers only a preflight
 * needs.
 */
#include "server/Cors.h"

#include <algorithm>

namespace player_service {

bool CorsPolicy::Allows(std::string_view origin) const {
    // A request without an Origin header reads as empty and is refused, even under "*".
    if (origin.empty()) return false;
    return std::any_of(origins_.begin(), origins_.end(), [origin](const std::string& allowed) {
        return allowed == "*" || allowed == origin;
    });
}

bool CorsPolicy::IsPreflight(const HttpRequest& request) const {
    return request.method == "OPTIONS" && Allows(request.Header("Origin")) &&
           !request.Header("Access-Control-Request-Method").empty();
}

void CorsPolicy::AddHeaders(const HttpRequest& request, HttpReply& reply) const {
    if (origins_.empty()) return;
    // Added before the origin is checked, so that a refused origin's reply carries it too.
    reply.headers.emplace_back("Vary", "Origin");
    const std::string_view origin = request.Header("Origin");
    if (!Allows(origin)) return;
    // Echoes the caller's own origin, even when "*" let it in.
    reply.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    if (!IsPreflight(request)) return;
    // The game posts multipart forms: no credentials, no headers beyond the form's type.
    reply.headers.emplace_back("Access-Control-Allow-Methods", "POST");
    reply.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type");
    reply.headers.emplace_back("Access-Control-Max-Age", "600");
}

} // namespace player_service
