/*
 * Decides whether an address may be requested: a character check, then curl's own parser, then
 * tests of scheme, slashes, host and port, the first failure refusing it. The caller's WebScheme
 * only narrows when plain http passes.
 */
#include "engine/net/WebAddress.h"

#include "engine/core/AsciiText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <curl/curl.h>
#include <memory>
#include <string>

namespace eng {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, TextDeleter>;

// Takes an unsigned char so that bytes from 0x80 up compare as large values and are refused, not
// as negative ones.
bool IsPrintable(unsigned char c) {
    return c > 0x20 && c < 0x7f;
}

bool IsHostChar(unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_';
}

// The part, or empty when the address has none.
std::string Part(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return {};
    // The string is built before the temporary CurlText frees curl's buffer at the end of the
    // statement.
    return CurlText(text).get();
}

// The host as curl reads it: bracketed for IPv6, IPv4 in its plain dotted form ("127.1" and
// "2130706433" are 127.0.0.1, as curl connects to them).
bool IsLoopbackHost(const std::string& host) {
    if (host.starts_with('[')) {
        // Strips the brackets: "[::1]" has 5 characters, so 3 are taken from index 1, giving
        // "::1".
        const std::string inside = host.substr(1, host.size() - 2);
        in6_addr address{};
        return inet_pton(AF_INET6, inside.c_str(), &address) == 1 && IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return (ntohl(address.s_addr) >> 24) == 127;
    return EqualsNoCase(host, "localhost");
}

} // namespace

bool IsWebAddress(std::string_view url, WebScheme schemes) {
    // Also refuses a zero byte, at which c_str() below would end early and let the parser see less
    // than the whole address.
    if (!std::all_of(url.begin(), url.end(), IsPrintable)) return false;
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(),
                                CURLU_DISALLOW_USER) != CURLUE_OK)
        return false;
    const std::string scheme = Part(parsed.get(), CURLUPART_SCHEME); // lower case
    const bool plain = scheme == "http";
    if (!plain && scheme != "https") return false;
    if (plain && schemes == WebScheme::HttpsOnly) return false;
    // curl takes "https:/host" and "http:///host" for "https://host": a typo, not an address.
    const std::string_view slashes = url.substr(scheme.size() + 1);
    if (!slashes.starts_with("//") || slashes.starts_with("///")) return false;
    const std::string host = Part(parsed.get(), CURLUPART_HOST);
    const bool bracketed = host.starts_with('[');
    if (host.empty() || (!bracketed && !std::all_of(host.begin(), host.end(), IsHostChar)))
        return false;
    if (Part(parsed.get(), CURLUPART_PORT) == "0") return false;
    // HttpsOnly has already refused plain http, so the host matters only for http under
    // HttpsOrLoopbackHttp.
    return !plain || schemes != WebScheme::HttpsOrLoopbackHttp || IsLoopbackHost(host);
}

} // namespace eng
