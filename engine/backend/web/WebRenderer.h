#pragma once

#include "engine/reactive/Subscription.h"
#include "engine/render/DrawList.h"
#include "engine/render/ImageGeometry.h"
#include "engine/render/Letterbox.h"
#include "engine/render/Sprite.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace eng {
class World;
}

namespace eng::web {

// Draws a world on the page's 2D canvas through the host script (web/host/canvas.js): the
// bars black, the canvas area in the main camera's colour, the draw list on top, letterboxed
// to the canvas element's pixels (the screen's, at its density). The browser rasterises a
// picture (SVG at the size it is drawn) and tints it; a picture is sent to the page once and
// let go when nobody holds its sprite any more. A picture still decoding is left out of the
// frames until it is ready.
class WebRenderer {
public:
    WebRenderer();
    ~WebRenderer();
    WebRenderer(const WebRenderer&) = delete; // the picture requests hold `this`
    WebRenderer& operator=(const WebRenderer&) = delete;

    void Draw(World& world);
    Letterbox CurrentLetterbox() const;

private:
    // The page's handle of a picture; 0 when it has none.
    int PictureOf(const std::shared_ptr<Sprite>& sprite);
    void Sweep();
    void DrawImage(const DrawItem& item, const Affine2& toPixel);
    void DrawText(const DrawItem& item, const Affine2& toPixel);
    void DrawParticles(const DrawItem& item, const Affine2& toPixel);
    // The outline of _mesh's triangles, placed by `toPixel`, into _points.
    void MeshToPixels(const Affine2& toPixel);

    struct Picture {
        std::weak_ptr<Sprite> owner;
        int handle = 0;
    };
    std::unordered_map<const Sprite*, Picture> _pictures;
    int _nextHandle = 1;
    long _frame = 0;
    Subscription _requests;
    std::vector<DrawItem> _items;
    ImageMesh _mesh;
    std::vector<float> _points; // x, y in pixels, three points a triangle
};

} // namespace eng::web
