#pragma once

#include "engine/core/Math.h"

#include <cmath>

namespace eng {

// A 2D affine map: x' = a x + c y + tx, y' = b x + d y + ty. Drawing composes the scene's
// transforms into one of these per object instead of walking up the parents per vertex.
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr Vector2 operator()(Vector2 p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
    }
    // This map applied after `inner`.
    constexpr Affine2 operator*(const Affine2& inner) const {
        return {a * inner.a + c * inner.b,        b * inner.a + d * inner.b,
                a * inner.c + c * inner.d,        b * inner.c + d * inner.d,
                a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    // Scale, then rotation (degrees, counter-clockwise), then translation: a transform's
    // local values as the scene graph applies them.
    static Affine2 Local(Vector2 position, float degrees, Vector2 scale) {
        float r = degrees * math::Deg2Rad, cs = std::cos(r), sn = std::sin(r);
        return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
    }
    // The map that sends (0,0), (1,0) and (0,1) to these three points.
    static constexpr Affine2 FromPoints(Vector2 origin, Vector2 xUnit, Vector2 yUnit) {
        return {xUnit.x - origin.x, xUnit.y - origin.y, yUnit.x - origin.x,
                yUnit.y - origin.y, origin.x,           origin.y};
    }
    // How much a unit along local x and y grows.
    float scaleX() const { return std::hypot(a, b); }
    float scaleY() const { return std::hypot(c, d); }
};

} // namespace eng
