#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace eng {

// Lays its children out in a grid of equal cells.
class GridLayoutGroup : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };

    Vector2 cellSize = {100, 100};
    Vector2 spacing;
    Axis startAxis = Axis::Horizontal;
};

} // namespace eng
