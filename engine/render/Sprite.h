#pragma once

#include "engine/resources/Resources.h"

#include <memory>
#include <string>

namespace eng {

// A picture as the game sees it: its pixel size and how many pixels make one unit. The
// source stays as it came, so the backend can rasterise it at the size it is drawn.
class Sprite : public Asset {
public:
    enum class Format { Svg, Png };

    float width = 0;  // pixels
    float height = 0; // pixels
    float pixelsPerUnit = 1;
    Format format = Format::Png;
    std::shared_ptr<const std::string> source;
};

} // namespace eng
