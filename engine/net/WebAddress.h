#pragma once

#include <string_view>

namespace eng {

// HttpsOrLoopbackHttp: plain http only to this machine, where nothing sent in clear crosses a
// network: the host "localhost" (any case), an IPv4 address in 127.0.0.0/8 written as four
// decimal parts, or the IPv6 address ::1. Names that merely begin so ("127.0.0.1.example.org",
// "localhost.example.org") are remote.
enum class WebScheme { HttpOrHttps, HttpsOnly, HttpsOrLoopbackHttp };

// "http://" or "https://" in any case, then a host (letters, digits, '.', '-', '_', or an IPv6
// address in brackets), an optional numeric port and no user part; printable ASCII only, so
// no spaces or control bytes. What follows the host is not inspected.
bool IsWebAddress(std::string_view url, WebScheme schemes = WebScheme::HttpOrHttps);

} // namespace eng
