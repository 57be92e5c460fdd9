#pragma once

#include <string>
#include <string_view>

// The checks behind Device::OpenURL; the launcher is the platform's (sdl::OpenUrl).
namespace eng::url_launcher {

// An https: web address (IsWebAddress, WebScheme::HttpsOnly) or "mailto:" with an address;
// printable ASCII only, so no spaces or control bytes.
bool IsAllowed(std::string_view url);

// Printable and short for a log line; a mailto: link loses its query (it may carry a body).
std::string Describe(std::string_view url);

} // namespace eng::url_launcher
