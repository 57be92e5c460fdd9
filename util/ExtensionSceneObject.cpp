/*
 * Searches the scene tree, moves and sizes nodes, converts between camera spaces and switches
 * objects off in batches. The searches differ in reach: some see direct children only, others go
 * down depth-first, and a null start node gives an empty result. The scale and position setters,
 * by contrast, use their node without a null check. ReserveTurnOff and ExecuteTurnOffObjects work
 * together through the static turnOffObjects list, which the first fills and the second empties.
 */
#include "util/ExtensionSceneObject.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cctype>

using eng::Vector3;

std::string ExtensionSceneObject::Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes. Folding is byte by byte, so multi-byte letters are
    // not folded as letters.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Calls visit on a child before going into that child's own children, and leaves out tr itself.
// Children are walked by index, so visit must not add, remove or reorder them.
void ExtensionSceneObject::EachDescendant(Transform* tr,
                                          const std::function<void(SceneObject&)>& visit) {
    for (int i = 0; tr && i < tr->childCount(); ++i) {
        Transform* child = tr->GetChild(i);
        visit(child->gameObject());
        EachDescendant(child, visit);
    }
}

// Starts at the parent, so tr never matches itself, and compares the whole name where most
// searches here accept a part of it.
eng::Transform* ExtensionSceneObject::FindParent(Transform* tr, std::string_view name) {
    for (Transform* p = tr ? tr->parent() : nullptr; p; p = p->parent()) {
        if (p->gameObject().name() == name) return p;
    }
    return nullptr;
}

// Finishes one child's whole subtree before trying the next sibling, so a deep match under the
// first child wins over a direct match on the second.
eng::Transform* ExtensionSceneObject::FindContain(Transform* tr, std::string_view containString) {
    for (int i = 0; tr && i < tr->childCount(); ++i) {
        Transform* child = tr->GetChild(i);
        if (Contains(child->gameObject().name(), containString)) return child;
        if (Transform* deeper = FindContain(child, containString)) return deeper;
    }
    return nullptr;
}

std::vector<eng::SceneObject*>
ExtensionSceneObject::FindContainsSceneObject(Transform* tr, std::string_view containString,
                                              std::vector<SceneObject*>& childs) {
    // Replaces whatever childs held and returns a second copy of the same list; only direct
    // children are looked at.
    childs = FindChildSceneObjects(tr, containString);
    return childs;
}

eng::SceneObject* ExtensionSceneObject::FindChildSceneObject(Transform* tr, std::string_view name) {
    if (!tr) return nullptr;
    // The start node itself is tested first, unlike in the other downward searches.
    if (Contains(tr->gameObject().name(), name)) return &tr->gameObject();
    SceneObject* found = nullptr;
    EachDescendant(tr, [&](SceneObject& o) {
        // EachDescendant cannot be stopped early, so the !found test keeps the first match while
        // the rest of the walk runs on.
        if (!found && Contains(o.name(), name)) found = &o;
    });
    return found;
}

std::vector<eng::SceneObject*> ExtensionSceneObject::FindChildSceneObjects(Transform* tr,
                                                                           std::string_view name) {
    std::vector<SceneObject*> out;
    for (int i = 0; tr && i < tr->childCount(); ++i) {
        SceneObject& child = tr->GetChild(i)->gameObject();
        if (Contains(child.name(), name)) out.push_back(&child);
    }
    return out;
}

Vector3 ExtensionSceneObject::SetLocalScaleXYZ(Transform* tr, float _value) {
    tr->SetLocalScale({_value, _value, _value});
    return tr->localScale();
}

namespace {
// `v` with one coordinate (0 x, 1 y, 2 z) replaced.
Vector3 With(Vector3 v, int axis, float value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}
// Returns the position read back from the transform, whereas SetWorld returns the one it asked
// for.
Vector3 SetLocal(eng::Transform* tr, int axis, float value) {
    tr->SetLocalPosition(With(tr->localPosition(), axis, value));
    return tr->localPosition();
}
Vector3 SetWorld(eng::Transform* tr, int axis, float value) {
    Vector3 p = With(tr->position(), axis, value);
    tr->SetPosition(p);
    return p;
}
} // namespace

Vector3 ExtensionSceneObject::SetPositionLocalX(Transform* tr, float value) {
    return SetLocal(tr, 0, value);
}
Vector3 ExtensionSceneObject::SetPositionLocalY(Transform* tr, float value) {
    return SetLocal(tr, 1, value);
}
Vector3 ExtensionSceneObject::SetPositionLocalZ(Transform* tr, float value) {
    return SetLocal(tr, 2, value);
}
Vector3 ExtensionSceneObject::SetPositionX(Transform* tr, float value) {
    return SetWorld(tr, 0, value);
}
Vector3 ExtensionSceneObject::SetPositionY(Transform* tr, float value) {
    return SetWorld(tr, 1, value);
}
Vector3 ExtensionSceneObject::SetPositionZ(Transform* tr, float value) {
    return SetWorld(tr, 2, value);
}

// With no main camera the three conversions return a zero vector, which a caller cannot tell from
// a real result of zero.
Vector3 ExtensionSceneObject::WorldToScreenPos(Vector3 worldPos) {
    auto* cam = eng::Camera::main();
    return cam ? cam->WorldToScreenPoint(worldPos) : Vector3{};
}
Vector3 ExtensionSceneObject::ScreenToViewport(Vector3 ScreenPos) {
    auto* cam = eng::Camera::main();
    return cam ? cam->ScreenToViewportPoint(ScreenPos) : Vector3{};
}
Vector3 ExtensionSceneObject::ScreenToWorld(Vector3 ScreenPos) {
    auto* cam = eng::Camera::main();
    return cam ? cam->ScreenToWorldPoint(ScreenPos) : Vector3{};
}

std::chrono::seconds ExtensionSceneObject::GetRemainTime(eng::Clock::TimePoint dateTimeUtc) {
    // The cast cuts toward zero: 1.9 s ahead gives 1 and 0.5 s past gives 0. Moments further back
    // give negative counts.
    return std::chrono::duration_cast<std::chrono::seconds>(dateTimeUtc - eng::Clock::UtcNow());
}

// Sets the width to base_value and derives the height from the picture's proportions. A 200 by 100
// picture with base_value 300 becomes 300 by 150; a limit_y_size of 100 then scales both sides by
// 100/150, giving 200 by 100. A limit of -1 skips that second step.
void ExtensionSceneObject::SetSizeFromX(eng::Image* image, float base_value, float limit_y_size) {
    auto* rect = image ? image->gameObject().GetComponent<eng::RectTransform>() : nullptr;
    if (!rect || !image->sprite || image->sprite->pixelsPerUnit <= 0) {
        eng::Log::Warning("####> SetSizeFromX: no image, rectangle or picture");
        return;
    }
    float w = image->sprite->width / image->sprite->pixelsPerUnit;
    float h = image->sprite->height / image->sprite->pixelsPerUnit;
    // Keeps the division by w below from meeting zero.
    if (w <= 0 || h <= 0) {
        eng::Log::Warning("####> SetSizeFromX: picture has no size");
        return;
    }
    // Bringing the anchors to one point makes sizeDelta the size itself; with anchors apart it
    // would be added to the span between them.
    rect->anchorMax = rect->anchorMin;
    eng::Vector2 size{base_value, base_value / w * h};
    if (limit_y_size != -1 && size.y != 0) size = size * (limit_y_size / size.y);
    rect->sizeDelta = size;
    image->SetVerticesDirty();
}

void ExtensionSceneObject::InitContentSize(eng::RectTransform* Content, int cnt_cell) {
    auto* grid = Content ? Content->gameObject().GetComponent<eng::GridLayoutGroup>() : nullptr;
    if (!grid) {
        eng::Log::Warning("####> InitContentSize: no grid layout");
        return;
    }
    // A count of 0 asks for the present number of children instead.
    if (cnt_cell == 0) cnt_cell = Content->transform().childCount();
    eng::Vector2 size = Content->size();
    if (grid->startAxis == eng::GridLayoutGroup::Axis::Vertical) {
        // Each cell counts with one spacing, the last one too: 5 cells of height 100 with spacing
        // 10 give 550. The other side keeps its current size.
        size.y = (grid->cellSize.y + grid->spacing.y) * static_cast<float>(cnt_cell);
    } else {
        size.x = (grid->cellSize.x + grid->spacing.x) * static_cast<float>(cnt_cell);
    }
    Content->SetSizeWithCurrentAnchors(size);
}

void ExtensionSceneObject::ReserveTurnOff(SceneObject* turnOff) {
    turnOffObjects.emplace_back(turnOff);
}

void ExtensionSceneObject::ExecuteTurnOffObjects() {
    for (auto& o : turnOffObjects) {
        // Entries that hold nothing, such as a null that was reserved, are skipped.
        if (o) o->SetActive(false);
    }
    turnOffObjects.clear();
}
