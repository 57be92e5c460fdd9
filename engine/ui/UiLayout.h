#pragma once

namespace eng {

class RectTransform;
class SceneObject;
class World;

// The layout pass: places the transform of every active UI rectangle from its rectangle, top
// down. A root canvas's rectangle is made to fill the reference canvas, so everything under a
// canvas ends up with world positions in canvas units (720 x 1280, origin bottom-left, y up),
// the units pointer events come in. Safe areas and grids set the rectangles they drive first.
// A rectangle outside any canvas (in the play field) keeps its own position; only what lies
// inside it is laid out. Backends call Apply once per frame before drawing.
class UiLayout {
public:
    static void Apply(World& world);
    // One subtree, for a rectangle whose place is needed before the next frame's pass.
    static void Apply(SceneObject& root);

private:
    static void Place(RectTransform& rect);
};

} // namespace eng
