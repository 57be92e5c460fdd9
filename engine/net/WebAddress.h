#pragma once

#include <string_view>

namespace eng {

enum class WebScheme { HttpOrHttps, HttpsOnly };

// "http://" or "https://" in any case, then a host (letters, digits, '.', '-', '_', or an IPv6
// address in brackets), an optional numeric port and no user part; printable ASCII only, so
// no spaces or control bytes. What follows the host is not inspected.
bool IsWebAddress(std::string_view url, WebScheme schemes = WebScheme::HttpOrHttps);

} // namespace eng
