#pragma once

#include <string>
#include <string_view>

// The checks and the default launcher behind Device::OpenURL.
namespace eng::url_launcher {

// "https://" with a host (letters, digits, '.', '-', '_'; an optional numeric port; no user
// part) or "mailto:" with an address; printable ASCII only, so no spaces or control bytes.
bool IsAllowed(std::string_view url);

// Printable and short for a log line; a mailto: link loses its query (it may carry a body).
std::string Describe(std::string_view url);

// Starts xdg-open with `url` as its only argument: no shell, input and output on /dev/null.
// A detached thread waits for it so that no zombie is left and no frame waits.
bool OpenWithXdgOpen(std::string_view url);

} // namespace eng::url_launcher
