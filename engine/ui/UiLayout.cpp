#include "engine/ui/UiLayout.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"

namespace eng {

void UiLayout::Apply(World& world) {
    for (auto* roots : {&world.sceneRoots(), &world.persistentRoots()}) {
        for (auto& root : *roots)
            Apply(*root);
    }
}

void UiLayout::Apply(SceneObject& object) {
    if (!object.activeInHierarchy()) return;
    if (auto* rect = object.rectTransform()) {
        SceneObject* parent = object.parentObject();
        bool isRoot = !parent || !parent->rectTransform();
        if (isRoot && object.GetComponent<Canvas>()) {
            rect->anchorMin = {0, 0};
            rect->anchorMax = {1, 1};
            rect->sizeDelta = {0, 0};
            rect->anchoredPosition = {0, 0};
        }
        if (auto* safe = object.GetComponent<SafeArea>(); safe && safe->enabled()) safe->Apply();
        if (!isRoot || object.GetComponentInParent<Canvas>()) Place(*rect);
        // Grids lay out rectangles, so only objects with one are asked: the rest of the
        // scene (the play field's many dots) costs one lookup per object.
        if (auto* grid = object.GetComponent<GridLayoutGroup>(); grid && grid->enabled())
            grid->ArrangeChildren();
    }
    for (auto& child : object.children())
        Apply(*child);
}

void UiLayout::Place(RectTransform& rect) {
    Transform& t = rect.transform();
    Vector3 local = t.localPosition();
    Vector2 anchorPoint = rect.AnchorPoint();
    // Moved through its transform since the last pass: the rectangle follows.
    if (rect.anchoredPosition == rect._placedAnchored && local.xy() != rect._placedLocal)
        rect.anchoredPosition = local.xy() - anchorPoint;
    Vector2 placed = anchorPoint + rect.anchoredPosition;
    t.SetLocalPosition({placed.x, placed.y, local.z});
    rect._placedLocal = placed;
    rect._placedAnchored = rect.anchoredPosition;
}

} // namespace eng
