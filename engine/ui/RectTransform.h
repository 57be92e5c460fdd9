#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace eng {

class SceneObject;

// The layout rectangle of a UI object, relative to its parent's rectangle: anchors (0..1 of
// the parent), pivot (0..1 of itself), size beyond the anchors, and the pivot's offset from
// the anchor point. Its object's transform is placed from these whenever the layout runs
// (UiLayout::Apply). Moving the transform directly also moves the rectangle: the next layout
// pass takes the new local position into anchoredPosition, unless anchoredPosition was set
// as well, which then wins.
class RectTransform : public Component {
public:
    RectTransform() : Component(FrameHooks::Unused) {}
    Vector2 anchorMin = {0.5f, 0.5f};
    Vector2 anchorMax = {0.5f, 0.5f};
    Vector2 pivot = {0.5f, 0.5f};
    Vector2 sizeDelta = {100, 100};
    Vector2 anchoredPosition;

    // Width and height: the anchors' span of the parent's rectangle plus sizeDelta.
    Vector2 size() const;
    // The rectangle in its own object's local units (before its own scale), with the pivot at
    // the origin.
    Rect rect() const;
    void SetSizeWithCurrentAnchors(Vector2 size);
    // Gives `object` a rectangle (or takes the one it has) that fills its parent's.
    static RectTransform* StretchOver(SceneObject& object);

    // The rectangle this one is laid out in, in the parent's local units: the parent's rect(),
    // or for a rectangle without a parent rectangle the reference canvas (0,0)-(720,1280).
    Rect parentRect() const;
    // Where the layout puts the pivot when anchoredPosition is zero, in the parent's units.
    Vector2 AnchorPoint() const;

private:
    friend class UiLayout;
    // What the last layout pass wrote, to tell which side changed since.
    Vector2 _placedLocal;
    Vector2 _placedAnchored;
};

} // namespace eng
