#include "engine/ui/RectTransform.h"

#include "engine/scene/SceneObject.h"

namespace eng {
namespace {
// A root rectangle fills the reference canvas.
Vector2 ParentSize(const RectTransform& r) {
    SceneObject* parent = r.gameObject().parentObject();
    if (auto* pr = parent ? parent->GetComponent<RectTransform>() : nullptr) return pr->size();
    return {720, 1280};
}
} // namespace

Vector2 RectTransform::size() const {
    Vector2 p = ParentSize(*this);
    return {(anchorMax.x - anchorMin.x) * p.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * p.y + sizeDelta.y};
}

Rect RectTransform::rect() const {
    Vector2 s = size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void RectTransform::SetSizeWithCurrentAnchors(Vector2 target) {
    Vector2 p = ParentSize(*this);
    sizeDelta = {target.x - (anchorMax.x - anchorMin.x) * p.x,
                 target.y - (anchorMax.y - anchorMin.y) * p.y};
}

} // namespace eng
