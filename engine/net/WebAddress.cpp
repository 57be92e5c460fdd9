#include "engine/net/WebAddress.h"

#include "engine/core/AsciiText.h"

#include <algorithm>
#include <cctype>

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

} // namespace

bool IsWebAddress(std::string_view url, WebScheme schemes) {
    if (!std::all_of(url.begin(), url.end(), IsPrintable)) return false;
    std::string_view rest;
    if (StartsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (schemes == WebScheme::HttpOrHttps && StartsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return false;
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        const std::string_view host = authority.substr(1, close - 1);
        const std::string_view port = authority.substr(close + 1);
        return std::all_of(host.begin(), host.end(), IsIpv6Char) &&
               (port.empty() || port.front() == ':') && IsPortPart(port);
    }
    const size_t colon = std::min(authority.find(':'), authority.size());
    const std::string_view host = authority.substr(0, colon);
    return !host.empty() && std::all_of(host.begin(), host.end(), IsHostChar) &&
           IsPortPart(authority.substr(colon));
}

} // namespace eng
