#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace eng {

// A vertex of an image's triangles: a point of its rectangle in local units, and where it
// reads the picture (0..1 across, 0 at the top row).
struct ImageVertex {
    Vector2 position;
    Vector2 uv;
};

struct ImageMesh {
    std::vector<ImageVertex> vertices;
    std::vector<int> indices; // three per triangle

    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

// The part of `rect` a radial fill shows: `amount` of a full turn about the centre, from the
// top, clockwise or not. Angles are taken as if the rectangle were square, so a quarter
// fill is exactly one quadrant. With `ringInner` above 0 only the band between that
// fraction of the half size and the inscribed ellipse is covered, in steps of at most
// `stepDegrees`: a ring picture needs nothing else, and the renderer fills far fewer pixels.
// An amount of 1 or more without a band is the plain rectangle.
void BuildRadialFill(Rect rect, float amount, bool clockwise, float ringInner, float stepDegrees,
                     ImageMesh& out);

// The whole rectangle, two triangles.
void BuildQuad(Rect rect, ImageMesh& out);

} // namespace eng
