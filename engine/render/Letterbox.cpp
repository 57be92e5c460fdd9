/*
 * Fits the canvas into a picture size and converts points both ways; the two conversions undo each
 * other, y flip included.
 */
#include "engine/render/Letterbox.h"

#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

namespace eng {

Letterbox Letterbox::Fit(int pixelWidth, int pixelHeight) {
    Letterbox box;
    // Without pixels the default scale of 1 stays, so PixelToCanvas still has something to divide
    // by.
    if (pixelWidth <= 0 || pixelHeight <= 0) return box;
    // For 1000 x 1280 pixels the height decides: scale 1, offsetX 140.
    box.scale = std::min(pixelWidth / Camera::kCanvasWidth, pixelHeight / Camera::kCanvasHeight);
    box.offsetX = std::floor((pixelWidth - Camera::kCanvasWidth * box.scale) / 2);
    box.offsetY = std::floor((pixelHeight - Camera::kCanvasHeight * box.scale) / 2);
    return box;
}

Affine2 Letterbox::canvasToPixel() const {
    return {scale, 0, 0, -scale, offsetX, offsetY + Camera::kCanvasHeight * scale};
}

Vector2 Letterbox::PixelToCanvas(Vector2 pixel) const {
    return {(pixel.x - offsetX) / scale, Camera::kCanvasHeight - (pixel.y - offsetY) / scale};
}

Rect Letterbox::pixelRect() const {
    return {offsetX, offsetY, Camera::kCanvasWidth * scale, Camera::kCanvasHeight * scale};
}

} // namespace eng
