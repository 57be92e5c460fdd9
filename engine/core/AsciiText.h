#pragma once

#include <string_view>

namespace eng {

// ASCII letters compared without their case; every other byte as it is.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace eng
