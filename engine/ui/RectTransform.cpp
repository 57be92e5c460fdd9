/*
 * Resolves anchors, pivot and sizeDelta against the parent's rectangle into sizes and positions.
 * Nothing is cached: each query climbs through parentRect() to the parent's rect(), so it reflects
 * the fields as they stand and costs more the deeper the nesting. The climb ends at the first
 * object whose parent has no RectTransform, which is measured against the reference canvas.
 */
#include "engine/ui/RectTransform.h"

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace eng {
namespace {
const RectTransform* ParentRectTransform(const RectTransform& r) {
    SceneObject* parent = r.gameObject().parentObject();
    return parent ? parent->GetComponent<RectTransform>() : nullptr;
}
} // namespace

Rect RectTransform::parentRect() const {
    if (auto* pr = ParentRectTransform(*this)) return pr->rect();
    return {0, 0, Camera::kCanvasWidth, Camera::kCanvasHeight};
}

Vector2 RectTransform::size() const {
    Rect p = parentRect();
    return {(anchorMax.x - anchorMin.x) * p.width + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * p.height + sizeDelta.y};
}

Rect RectTransform::rect() const {
    Vector2 s = size();
    // A 200 x 100 rectangle with pivot (0.5, 0) gives (-100, 0, 200, 100).
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void RectTransform::SetSizeWithCurrentAnchors(Vector2 target) {
    Rect p = parentRect();
    // Solves size() for sizeDelta: under a parent 720 wide, anchors 0 to 1 and a target of 700
    // give -20.
    sizeDelta = {target.x - (anchorMax.x - anchorMin.x) * p.width,
                 target.y - (anchorMax.y - anchorMin.y) * p.height};
}

Vector2 RectTransform::AnchorPoint() const {
    Rect p = parentRect();
    // Between the anchors as the pivot lies within the rectangle, so that a stretched
    // rectangle keeps its edges at its anchors.
    float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    return {p.x + ax * p.width, p.y + ay * p.height};
}

RectTransform* RectTransform::StretchOver(SceneObject& object) {
    RectTransform* rect = object.rectTransform();
    if (!rect) rect = object.AddComponent<RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    rect->anchoredPosition = {0, 0};
    return rect;
}

} // namespace eng
