#pragma once

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Math.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace eng {

// Draws every frame into a software surface, with no display at all, on the headless
// backend's virtual clock: screenshots (--screenshot), rendering tests and benchmarks. The
// drawing code is the window's; only the target differs.
class OffscreenBackend : public HeadlessBackend {
public:
    struct Pixel {
        std::uint8_t r = 0, g = 0, b = 0, a = 0;
        bool operator==(const Pixel&) const = default;
    };

    // A `width` x `height` picture with the canvas letterboxed into it; null (logged) when
    // SDL cannot make one.
    static std::unique_ptr<OffscreenBackend> Create(int width = 720, int height = 1280,
                                                    float frameTime = 1.0f / 60.0f);
    ~OffscreenBackend() override;

    void Render(World& world) override;
    // Writes the last frame drawn as a PNG file; false (logged) when it cannot.
    bool SaveScreenshot(const std::filesystem::path& file) const;

    int width() const;
    int height() const;
    // Pixel (x, y) from the top-left corner; transparent black outside the picture.
    Pixel PixelAt(int x, int y) const;
    // The pixel under a canvas point (720 x 1280 units, origin bottom-left, y up).
    Pixel CanvasPixel(Vector2 canvasPoint) const;
    // Pictures made into textures so far, and the textures held now: a frame that adds to the
    // first paid for a rasterisation (or waited for one). Prepared pictures made ready before
    // they were needed count apart.
    long picturesMade() const;
    long picturesPrepared() const;
    std::size_t picturesHeld() const;
    // Times a large picture's tint was multiplied into its texture (see SpriteTextures).
    long picturesTinted() const;
    // Texts laid out into textures so far (see TextTextures).
    long textsMade() const;

private:
    struct Impl;
    OffscreenBackend(float frameTime, std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace eng
