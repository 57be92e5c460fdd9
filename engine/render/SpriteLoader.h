#pragma once

#include "engine/render/Sprite.h"

#include <memory>
#include <string>

namespace eng {

// A sprite from a picture file's bytes, sized from its header alone (an SVG's width and
// height attributes, else its viewBox; a PNG's IHDR), one unit per pixel. Null when the
// header is missing or broken. Needs no backend: headless runs load pictures the same way.
std::shared_ptr<Sprite> SpriteFromBytes(std::string bytes, Sprite::Format format);

// Makes Resources::Load<Sprite> read "<path>.svg", else "<path>.png".
void RegisterSpriteLoader();

} // namespace eng
