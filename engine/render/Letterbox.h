#pragma once

#include "engine/core/Math.h"
#include "engine/render/Affine2.h"

namespace eng {

// Where the 720 x 1280 canvas sits in a picture of some pixel size: as large as it fits,
// centred, with bars on the two other sides. Pixels count from the top-left corner, y down;
// canvas units from the bottom-left, y up. Drawing and pointer input both go through this.
struct Letterbox {
    float scale = 1;                // pixels per canvas unit
    float offsetX = 0, offsetY = 0; // the canvas's top-left corner, in whole pixels

    static Letterbox Fit(int pixelWidth, int pixelHeight);

    Affine2 canvasToPixel() const;
    Vector2 CanvasToPixel(Vector2 canvas) const { return canvasToPixel()(canvas); }
    Vector2 PixelToCanvas(Vector2 pixel) const;
    // The canvas's area in pixels: x, y of its top-left corner, width, height.
    Rect pixelRect() const;
};

} // namespace eng
