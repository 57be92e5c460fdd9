#include "engine/scene/Transform.h"

#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <functional>

namespace eng {

Transform* Transform::parent() const {
    auto* p = gameObject()._parent;
    return p ? &p->transform() : nullptr;
}

Vector3 Transform::lossyScale() const {
    Vector3 s = _localScale;
    for (Transform* p = parent(); p; p = p->parent())
        s = Vector3::Scale(s, p->_localScale);
    return s;
}

float Transform::rotation() const {
    float r = _localRotation;
    for (Transform* p = parent(); p; p = p->parent())
        r += p->_localRotation;
    return r;
}

void Transform::SetRotation(float degrees) {
    Transform* p = parent();
    _localRotation = degrees - (p ? p->rotation() : 0.0f);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 v = math::RotateZ(Vector3::Scale(local, _localScale), _localRotation) + _localPosition;
    Transform* p = parent();
    return p ? p->TransformPoint(v) : v;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Transform* p = parent();
    Vector3 v = (p ? p->InverseTransformPoint(world) : world) - _localPosition;
    v = math::RotateZ(v, -_localRotation);
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {safeDiv(v.x, _localScale.x), safeDiv(v.y, _localScale.y), safeDiv(v.z, _localScale.z)};
}

Vector3 Transform::position() const {
    Transform* p = parent();
    return p ? p->TransformPoint(_localPosition) : _localPosition;
}

void Transform::SetPosition(Vector3 world) {
    Transform* p = parent();
    _localPosition = p ? p->InverseTransformPoint(world) : world;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent())
        t = t->parent();
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent()) {
        if (t == ancestor) return true;
    }
    return false;
}

int Transform::childCount() const {
    return static_cast<int>(gameObject()._children.size());
}

Transform* Transform::GetChild(int index) const {
    auto& kids = gameObject()._children;
    if (index < 0 || index >= static_cast<int>(kids.size())) return nullptr;
    return &kids[index]->transform();
}

namespace {
std::vector<std::unique_ptr<SceneObject>>& Siblings(SceneObject& o) {
    return o.parentObject() ? const_cast<std::vector<std::unique_ptr<SceneObject>>&>(
                                  o.parentObject()->children())
                            : World::Current().RootsOf(&o);
}
} // namespace

int Transform::GetSiblingIndex() const {
    auto& sib = Siblings(gameObject());
    for (std::size_t i = 0; i < sib.size(); ++i) {
        if (sib[i].get() == &gameObject()) return static_cast<int>(i);
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto& sib = Siblings(gameObject());
    int from = GetSiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    auto owned = std::move(sib[from]);
    sib.erase(sib.begin() + from);
    sib.insert(sib.begin() + index, std::move(owned));
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(static_cast<int>(Siblings(gameObject()).size()) - 1);
}
void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    SceneObject& self = gameObject();
    if (newParent == parent()) return;
    if (newParent && newParent->IsChildOf(this)) return; // would make a cycle
    Vector3 worldPos = position();
    float worldRot = rotation();
    Vector3 worldScale = lossyScale();

    auto& from = Siblings(self);
    auto it = std::find_if(from.begin(), from.end(), [&](auto& s) { return s.get() == &self; });
    auto owned = std::move(*it);
    from.erase(it);
    if (newParent) {
        self._parent = &newParent->gameObject();
        self._persistent = false;
        self._parent->_children.push_back(std::move(owned));
    } else {
        self._parent = nullptr;
        World::Current().RootsOf(&self).push_back(std::move(owned));
    }
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
        _localScale = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                       safeDiv(worldScale.z, ps.z)};
    }
    self.RefreshActive();
}

} // namespace eng
