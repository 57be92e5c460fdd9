#pragma once

#include "engine/resources/Resources.h"

#include <memory>

namespace eng {

// A picture as the game sees it: its pixel size and how many pixels make one unit. The
// backend attaches what it needs to draw it.
class Sprite : public Asset {
public:
    float width = 0;  // pixels
    float height = 0; // pixels
    float pixelsPerUnit = 1;
    // Backend data (decoded pixels, textures, the source for re-rasterising).
    std::shared_ptr<void> backendData;
};

} // namespace eng
