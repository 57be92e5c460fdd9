/*
 * Tests the pointer in the rectangle's own local space, and puts the canvas's sorting order ahead
 * of the base class's draw order key.
 */
#include "engine/ui/UiPointerTarget.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace eng {

bool UiPointerTarget::HitTest(Vector2 canvasPoint) const {
    const RectTransform* rect = gameObject().rectTransform();
    Vector3 scale = transform().lossyScale();
    if (!rect || scale.x == 0 || scale.y == 0) return false; // a collapsed rectangle covers nothing
    Vector3 local = transform().InverseTransformPoint(canvasPoint);
    return rect->rect().Contains(local.xy());
}

void UiPointerTarget::DrawOrderKey(std::vector<int>& key) const {
    auto* canvas = gameObject().GetComponentInParent<Canvas>();
    // Pushed before the base's entries so that it outweighs the hierarchy; without a canvas it
    // counts as 0.
    key.push_back(canvas ? canvas->sortingOrder : 0);
    PointerTarget::DrawOrderKey(key);
}

} // namespace eng
