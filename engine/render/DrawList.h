#pragma once

#include "engine/core/Math.h"
#include "engine/render/Affine2.h"

#include <vector>

namespace eng {

class Component;
class World;

// One thing to draw: an Image, a Text, a ParticleSystem or a VideoPlayer; its rectangle in
// local units, and the map from those units to canvas units. A particle system's units are
// its parent's, where its particles live.
struct DrawItem {
    enum class Kind { Image, Text, Particles, Video };
    Kind kind;
    const Component* component;
    Affine2 toCanvas;
    Rect rect;
};

// Everything visible this frame, back to front. First the objects under no canvas (the
// play field), seen through the main camera, or placed in canvas units as they stand when
// there is none; then each canvas in sortingOrder, ties in hierarchy order. Within each, the
// tree depth-first: parents before children, children in sibling order. Under a canvas,
// world units are canvas units. Only objects active in the hierarchy and not being
// destroyed, and enabled components, are drawn; a disabled canvas hides its tree. A canvas
// inside another is a root of its own, drawn in its own order.
//
// An image without a sprite is a plain rectangle of its colour (dims, backdrops, bars).
// An object's rectangle is its RectTransform's; without one, an image takes its sprite's
// size over pixelsPerUnit, centred, a text is anchored at its object's position, and a video
// fills the whole canvas. On one object: image, text, particles, video, in that order.
void CollectDrawItems(const World& world, std::vector<DrawItem>& out);

} // namespace eng
