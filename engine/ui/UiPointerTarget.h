#pragma once

#include "engine/input/Input.h"

#include <vector>

namespace eng {

// A pointer target shaped like its object's UI rectangle. Under a canvas, world positions are
// canvas units, so the pointer's canvas point is tested against the rectangle as laid out
// (rotation and scale included). Targets on a canvas with a higher sortingOrder are on top;
// within one order, the hierarchy decides.
class UiPointerTarget : public PointerTarget {
public:
    bool HitTest(Vector2 canvasPoint) const override;
    void DrawOrderKey(std::vector<int>& key) const override;
};

} // namespace eng
