#pragma once

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

#include <memory>

namespace eng {

// A picture in a UI rectangle, tinted, optionally filled radially (360 degrees from the top).
class Image : public Component {
public:
    Image() : Component(FrameHooks::Unused) {}
    enum class Type { Simple, Filled };

    std::shared_ptr<Sprite> sprite;
    Color color = Color::white();
    Type type = Type::Simple;
    float fillAmount = 1; // 0..1 of the full turn
    bool fillClockwise = true;
    bool raycastTarget = true;
    // For ring pictures: the inner radius as a fraction of the outer, so a fill covers the band.
    float ringInnerRadius = 0;

    // The drawn picture changed outside the fields above; redraw it next frame.
    void SetVerticesDirty() { ++_version; }
    unsigned version() const { return _version; }

private:
    unsigned _version = 0;
};

} // namespace eng
