/*
 * Decides which links may be opened and makes a link fit for a log line, both on the raw bytes
 * with no percent-decoding.
 */
#include "engine/device/UrlLauncher.h"

#include "engine/core/AsciiText.h"
#include "engine/net/WebAddress.h"

#include <algorithm>

namespace eng::url_launcher {
namespace {

constexpr std::string_view kMailto = "mailto:";
constexpr size_t kLoggedLength = 60;

bool IsPrintable(unsigned char c) {
    // Leaves out the space (0x20), DEL (0x7f) and the bytes of non-ASCII UTF-8.
    return c > 0x20 && c < 0x7f;
}

} // namespace

bool IsAllowed(std::string_view url) {
    if (!std::all_of(url.begin(), url.end(), IsPrintable)) return false;
    if (StartsWithNoCase(url, kMailto)) {
        const std::string_view address = url.substr(kMailto.size());
        // "mailto:?body=x" names no recipient and is refused.
        return !address.empty() && address.front() != '?';
    }
    return IsWebAddress(url, WebScheme::HttpsOnly);
}

std::string Describe(std::string_view url) {
    // Cut before shortening, so even a short query stays out; without a '?', find gives npos and
    // the whole link stays.
    if (StartsWithNoCase(url, kMailto)) url = url.substr(0, url.find('?'));
    std::string text;
    for (const char c : url.substr(0, kLoggedLength)) {
        text += IsPrintable(static_cast<unsigned char>(c)) ? c : '?';
    }
    if (url.size() > kLoggedLength) text += "...";
    return text;
}

} // namespace eng::url_launcher
