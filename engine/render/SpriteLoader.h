#pragma once

#include "engine/render/Sprite.h"

#include <memory>
#include <string>
#include <string_view>

namespace eng {

// A sprite from a picture file's bytes, sized from its header alone (an SVG's width and
// height attributes, else its viewBox; a PNG's IHDR), one unit per pixel. Null when the
// header is missing or broken. Needs no backend: headless runs load pictures the same way.
std::shared_ptr<Sprite> SpriteFromBytes(std::string bytes, Sprite::Format format);

// The files a sprite path reads, in order of preference: "<path>.svg", else "<path>.png".
inline constexpr std::string_view PictureExtensions[] = {".svg", ".png"};

// Makes Resources::Load<Sprite> read the PictureExtensions.
void RegisterSpriteLoader();

} // namespace eng
