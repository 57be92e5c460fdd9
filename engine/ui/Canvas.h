#pragma once

#include "engine/scene/Component.h"

#include <string>

namespace eng {

// A root of drawing: its object's tree is drawn depth-first, canvases in sortingOrder (then
// hierarchy order). A canvas fills the 720 x 1280 reference canvas, scaled to the window.
class Canvas : public Component {
public:
    Canvas() : Component(FrameHooks::Unused) {}
    int sortingOrder = 0;
};

} // namespace eng
