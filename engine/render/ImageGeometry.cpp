#include "engine/render/ImageGeometry.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
// Points in the unit square (-1..1, y up) placed in the rectangle.
struct Frame {
    Rect rect;
    bool clockwise;

    int Add(ImageMesh& m, Vector2 unit) const {
        if (!clockwise) unit.x = -unit.x;
        Vector2 pos = {rect.x + (unit.x + 1) * 0.5f * rect.width,
                       rect.y + (unit.y + 1) * 0.5f * rect.height};
        m.vertices.push_back({pos, {(unit.x + 1) * 0.5f, (1 - unit.y) * 0.5f}});
        return static_cast<int>(m.vertices.size()) - 1;
    }
};

// Direction `degrees` clockwise from the top (mirrored later for counter-clockwise fills).
Vector2 Direction(float degrees) {
    float r = degrees * math::Deg2Rad;
    return {std::sin(r), std::cos(r)};
}

// Where the ray from the centre in direction `dir` leaves the unit square.
Vector2 OnSquare(Vector2 dir) {
    float reach = 1 / std::max(std::abs(dir.x), std::abs(dir.y));
    return dir * reach;
}

void BuildBand(const Frame& f, float sweep, float inner, float stepDegrees, ImageMesh& out) {
    int steps = std::max(1, static_cast<int>(std::ceil(sweep / std::max(stepDegrees, 0.5f))));
    int first = static_cast<int>(out.vertices.size());
    for (int i = 0; i <= steps; ++i) {
        Vector2 dir = Direction(sweep * static_cast<float>(i) / static_cast<float>(steps));
        f.Add(out, dir * inner);
        f.Add(out, dir);
    }
    for (int i = 0; i < steps; ++i) {
        int v = first + 2 * i;
        out.indices.insert(out.indices.end(), {v, v + 1, v + 3, v, v + 3, v + 2});
    }
}

// A fan from the centre along the square's edge, through every corner the sweep passes.
void BuildSector(const Frame& f, float sweep, ImageMesh& out) {
    int centre = f.Add(out, {0, 0});
    int previous = f.Add(out, {0, 1});
    for (float corner : {45.0f, 135.0f, 225.0f, 315.0f, 360.0f}) {
        float to = std::min(corner, sweep);
        int next = f.Add(out, OnSquare(Direction(to)));
        out.indices.insert(out.indices.end(), {centre, previous, next});
        previous = next;
        if (to >= sweep) break;
    }
}
} // namespace

void BuildQuad(Rect rect, ImageMesh& out) {
    Frame f{rect, true};
    int v = f.Add(out, {-1, 1});
    f.Add(out, {1, 1});
    f.Add(out, {1, -1});
    f.Add(out, {-1, -1});
    out.indices.insert(out.indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
}

void BuildRadialFill(Rect rect, float amount, bool clockwise, float ringInner, float stepDegrees,
                     ImageMesh& out) {
    amount = math::Clamp01(amount);
    if (amount <= 0) return;
    Frame f{rect, clockwise};
    float sweep = amount * 360;
    if (ringInner > 0) {
        BuildBand(f, sweep, std::min(ringInner, 1.0f), stepDegrees, out);
    } else if (amount >= 1) {
        BuildQuad(rect, out);
    } else {
        BuildSector(f, sweep, out);
    }
}

} // namespace eng
