#pragma once

#include <string_view>

namespace eng {

// HttpsOrLoopbackHttp: plain http only to this machine, where nothing sent in clear crosses a
// network: the host "localhost" (any case), an IPv4 address in 127.0.0.0/8 written as four
// decimal parts, or the IPv6 address ::1. Names that merely begin so ("127.0.0.1.example.org",
// "localhost.example.org") are remote.
enum class WebScheme { HttpOrHttps, HttpsOnly, HttpsOrLoopbackHttp };

// An address libcurl's URL parser takes, with the scheme "http://" or "https://" in any case
// (two slashes, no more, no fewer), a host (letters, digits, '.', '-', '_' once curl has
// decoded it, or an IPv6 address in brackets), no user or password, and a port, if any, from
// 1 to 65535; printable ASCII only, so no spaces or control bytes. Checked by the parser that
// carries the requests, so the host checked is the host reached.
bool IsWebAddress(std::string_view url, WebScheme schemes = WebScheme::HttpOrHttps);

} // namespace eng
