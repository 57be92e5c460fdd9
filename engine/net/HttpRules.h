#pragma once

// What the desktop's HTTP (curl) and the page's (fetch) refuse alike, in the same words, so a
// caller's message does not depend on the build. Free of curl: the web build includes it too.

#include <string_view>

namespace eng::net {

inline constexpr const char* kRefusedAddress =
    "only http:// and https:// addresses with a host are accepted";
inline constexpr const char* kNotOneHeaderLine = "the content type is not one header line";

// A value that cannot smuggle a second header into the request.
inline bool IsOneHeaderLine(std::string_view value) {
    return value.find_first_of("\r\n") == std::string_view::npos;
}

} // namespace eng::net
