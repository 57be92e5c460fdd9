// IsWebAddress in the browser: checked by the page's URL parser, the one fetch() uses, so the
// host checked is the host reached, as the desktop checks with curl's (web/host/net.js).

#include "engine/net/WebAddress.h"

#include <algorithm>
#include <emscripten.h>
#include <string>

// clang-format off
// 0 refused; 1 https; 2 http to this machine; 3 http elsewhere.
EM_JS(int, rd_url_kind, (const char* url), { return ReefdashHost.net.urlKind(UTF8ToString(url)); });
// clang-format on

namespace eng {

bool IsWebAddress(std::string_view url, WebScheme schemes) {
    if (!std::all_of(url.begin(), url.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; }))
        return false;
    const int kind = rd_url_kind(std::string(url).c_str());
    switch (schemes) {
    case WebScheme::HttpOrHttps:
        return kind != 0;
    case WebScheme::HttpsOnly:
        return kind == 1;
    case WebScheme::HttpsOrLoopbackHttp:
        return kind == 1 || kind == 2;
    }
    return false;
}

} // namespace eng
