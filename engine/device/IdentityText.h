#pragma once

// How an identifier or a secret is written, alike in the desktop's build (DeviceIdentity.cpp,
// over OpenSSL) and the page's (web/DeviceIdentity.cpp): free of either's libraries.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace eng::device_identity {

inline constexpr std::size_t kIdLength = 64;

// 64 hexadecimal digits (either case): an identifier, or a secret.
inline bool IsWellFormed(std::string_view id) {
    return id.size() == kIdLength &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// As it is kept and compared: lower case.
inline std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace eng::device_identity
