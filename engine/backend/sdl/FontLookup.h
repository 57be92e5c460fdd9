#pragma once

#include "engine/app/EngineConfig.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace eng {

// The file of `family` in its regular or bold face, as fontconfig finds it. Empty when the
// system has no font of that family (fontconfig's nearest match of another family is not
// taken), and for `bold` when the family has no bold face.
std::filesystem::path FindFontFamily(const std::string& family, bool bold);

// A font that draws every character of `text` (UTF-8), regular or bold as above; empty when
// none does.
std::filesystem::path FindFontCovering(std::string_view text, bool bold);

// The files the configured font is read from: the first of `fonts.folders` holding
// `fonts.regular` (with `fonts.bold` from the same folder), else the first of `fonts.families`
// fontconfig knows, else a font covering `fonts.coverage`. `bold` is empty when the face found
// has no bold one; `regular` is empty when nothing was found, and `tried` then says what was
// looked for, ending with the install hint.
struct FontFiles {
    std::filesystem::path regular;
    std::filesystem::path bold;
    std::string tried;
};
FontFiles FindFontFiles(const EngineConfig::Fonts& fonts);

} // namespace eng
