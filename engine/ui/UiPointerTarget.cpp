#include "engine/ui/UiPointerTarget.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng {

bool UiPointerTarget::HitTest(Vector2 canvasPoint) const {
    auto* rect = gameObject().GetComponent<RectTransform>();
    Vector3 scale = transform().lossyScale();
    if (!rect || scale.x == 0 || scale.y == 0) return false; // a collapsed rectangle covers nothing
    Vector3 local = transform().InverseTransformPoint(canvasPoint);
    return rect->rect().Contains(local.xy());
}

std::vector<int> UiPointerTarget::DrawOrderKey() const {
    auto* canvas = gameObject().GetComponentInParent<Canvas>();
    std::vector<int> key{canvas ? canvas->sortingOrder : 0};
    auto hierarchy = PointerTarget::DrawOrderKey();
    key.insert(key.end(), hierarchy.begin(), hierarchy.end());
    return key;
}

} // namespace eng
