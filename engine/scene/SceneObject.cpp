/*
 * Builds scene objects and switches them on and off while the current world runs the hooks.
 * Create, Destroy, Find and DontDestroyOnLoad hand over to the world, and Instantiate to
 * Templates. Attach links a component to its object before registering it, and RefreshActive
 * updates the flags of a whole subtree before the world activates or deactivates it.
 */
#include "engine/scene/SceneObject.h"

#include "engine/resources/Templates.h"
#include "engine/ui/RectTransform.h"

#include <functional>

namespace eng {

SceneObject::SceneObject(std::string name) : _name(std::move(name)) {}

SceneObject::~SceneObject() {
    // Children before components, so no component outlives the object it was found on.
    _children.clear();
    _components.clear();
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
    return World::Current().CreateObject(std::move(name), parent);
}

SceneObject* SceneObject::Instantiate(std::string_view path, Transform* parent) {
    return Templates::Instantiate(path, parent);
}

void SceneObject::Destroy(Object* target) {
    // A null target fails both casts, so destroying null does nothing.
    if (auto o = dynamic_cast<SceneObject*>(target)) {
        World::Current().RequestDestroy(o);
    } else if (auto c = dynamic_cast<Component*>(target)) {
        World::Current().RequestDestroy(c);
    }
}

void SceneObject::DontDestroyOnLoad(SceneObject* object) {
    if (object) World::Current().MarkPersistent(object);
}

SceneObject* SceneObject::Find(std::string_view name) {
    return World::Current().FindByName(name);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->_object = this;
    // The first RectTransform attached stays the cached one.
    if (auto* rect = dynamic_cast<RectTransform*>(raw); rect && !_rectTransform)
        _rectTransform = rect;
    _components.push_back(std::move(component));
    World::Current().Register(raw);
    World::Current().OnAttached(raw);
}

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActive();
}

void SceneObject::RefreshActive() {
    bool now = _activeSelf && (!_parent || _parent->_activeInHierarchy);
    // Switching a child on under an inactive parent changes only _activeSelf, so no hook runs.
    if (now == _activeInHierarchy) return;
    std::function<void(SceneObject*)> mark = [&](SceneObject* o) {
        o->_activeInHierarchy = now;
        for (auto& c : o->_children) {
            // A child that is itself switched off stays inactive either way, and so does all below
            // it.
            if (c->_activeSelf) mark(c.get());
        }
    };
    mark(this);
    if (now) {
        World::Current().Activate(this);
    } else {
        World::Current().Deactivate(this);
    }
}

Subscription& Subscription::AddTo(SceneObject& owner) {
    // The owner keeps a copy, since BindSubscription takes its argument by value.
    owner.BindSubscription(*this);
    return *this;
}

} // namespace eng
