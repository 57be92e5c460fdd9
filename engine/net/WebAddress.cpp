#include "engine/net/WebAddress.h"

#include "engine/core/AsciiText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <optional>
#include <string>

namespace eng {
namespace {

bool IsPrintable(unsigned char c) {
    return c > 0x20 && c < 0x7f;
}

bool IsHostChar(unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_';
}

bool IsIpv6Char(unsigned char c) {
    return std::isxdigit(c) != 0 || c == ':' || c == '.';
}

// Empty means no port; otherwise ':' and digits.
bool IsPortPart(std::string_view part) {
    if (part.empty()) return true;
    part.remove_prefix(1);
    return !part.empty() &&
           std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The host of an authority ("[::1]:80" gives "::1"), or nothing when it is not well formed.
std::optional<std::string_view> HostOf(std::string_view authority) {
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return std::nullopt;
        const std::string_view host = authority.substr(1, close - 1);
        const std::string_view port = authority.substr(close + 1);
        const bool ok = std::all_of(host.begin(), host.end(), IsIpv6Char) &&
                        (port.empty() || port.front() == ':') && IsPortPart(port);
        return ok ? std::optional(host) : std::nullopt;
    }
    const size_t colon = std::min(authority.find(':'), authority.size());
    const std::string_view host = authority.substr(0, colon);
    const bool ok = !host.empty() && std::all_of(host.begin(), host.end(), IsHostChar) &&
                    IsPortPart(authority.substr(colon));
    return ok ? std::optional(host) : std::nullopt;
}

// inet_pton takes only the strict forms: no "127.1", no octal, nothing after the address.
bool IsLoopbackHost(std::string_view host, bool bracketed) {
    const std::string text(host);
    if (bracketed) {
        in6_addr address{};
        return inet_pton(AF_INET6, text.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) == 1)
        return (ntohl(address.s_addr) >> 24) == 127;
    return EqualsNoCase(host, "localhost");
}

} // namespace

bool IsWebAddress(std::string_view url, WebScheme schemes) {
    if (!std::all_of(url.begin(), url.end(), IsPrintable)) return false;
    std::string_view rest;
    bool plain = false;
    if (StartsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else if (schemes != WebScheme::HttpsOnly && StartsWithNoCase(url, "http://")) {
        rest = url.substr(7);
        plain = true;
    } else {
        return false;
    }
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::optional<std::string_view> host = HostOf(authority);
    if (!host) return false;
    return !plain || schemes != WebScheme::HttpsOrLoopbackHttp ||
           IsLoopbackHost(*host, authority.starts_with('['));
}

} // namespace eng
