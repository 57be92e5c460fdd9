#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace eng {

// The layout rectangle of a UI object, relative to its parent's rectangle: anchors (0..1 of
// the parent), pivot (0..1 of itself), size beyond the anchors, and the pivot's offset from
// the anchor point. Its object's transform is placed from these whenever the layout runs.
class RectTransform : public Component {
public:
    Vector2 anchorMin = {0.5f, 0.5f};
    Vector2 anchorMax = {0.5f, 0.5f};
    Vector2 pivot = {0.5f, 0.5f};
    Vector2 sizeDelta = {100, 100};
    Vector2 anchoredPosition;

    // Width and height: the anchors' span of the parent's rectangle plus sizeDelta.
    Vector2 size() const;
    // The rectangle in the parent's local units, relative to the parent's pivot.
    Rect rect() const;
    void SetSizeWithCurrentAnchors(Vector2 size);
};

} // namespace eng
