/*
 * Compares two texts, or a text's start with a prefix, byte by byte after lowering each.
 */
#include "engine/core/AsciiText.h"

#include <algorithm>
#include <cctype>

namespace eng {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Sizes are compared first, since std::equal reads b as far as a goes. The casts matter:
    // tolower is undefined for negative char values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace eng
