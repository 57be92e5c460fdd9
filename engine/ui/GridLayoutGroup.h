#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace eng {

// Lays its children out in a grid of equal cells, from the upper-left corner of its
// rectangle: along rows first (Horizontal) or columns first (Vertical), as many cells per
// row or column as fit. Only active children with a rectangle take a cell; each is anchored
// at the upper-left corner and sized to the cell.
class GridLayoutGroup : public Component {
public:
    GridLayoutGroup() : Component(FrameHooks::Unused) {}
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vector2 cellSize = {100, 100};
    Vector2 spacing;
    Axis startAxis = Axis::Horizontal;

    // Run by the layout pass; callable at once when a child's place is needed earlier.
    void ArrangeChildren() const;
};

} // namespace eng
