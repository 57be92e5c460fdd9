#pragma once

#include "engine/core/Object.h"
#include "engine/reactive/Subscription.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace eng {

class World;
class RectTransform;

// A node of the scene graph: name, active flag, layer, transform, components and ordered
// children. The graph owns every object; hold a Ref to keep track of one.
class SceneObject : public Object {
public:
    ~SceneObject() override;

    // Creates an active object at the end of `parent`'s children, or as a root of the active
    // scene when `parent` is null.
    static SceneObject* Create(std::string name, Transform* parent = nullptr);
    // Creates an object from the template registered under `path`, under `parent`. A missing
    // template is logged and yields null.
    static SceneObject* Instantiate(std::string_view path, Transform* parent = nullptr);
    // Destroys the object (with its children) or component at the end of the frame.
    static void Destroy(Object* target);
    // Keeps the object's root across scene loads.
    static void DontDestroyOnLoad(SceneObject* object);
    // First object active in the hierarchy with this exact name, across loaded scenes.
    static SceneObject* Find(std::string_view name);
    // First component of type T that is enabled on an active object, across loaded scenes.
    template <class T> static T* FindObjectOfType();
    template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    int layer() const { return _layer; }
    void SetLayer(int layer) { _layer = layer; }
    bool IsDestroyPending() const { return _destroyPending; }
    bool survivesSceneLoads() const { return _persistent; }

    Transform& transform() const { return *_transform; }
    // The object's UI rectangle, if it has one (kept at hand: layout asks every frame).
    RectTransform* rectTransform() const { return _rectTransform; }

    template <class T, class... Args> T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from eng::Component");
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    template <class T> T* GetComponent() const {
        for (auto& c : _components) {
            if (auto t = dynamic_cast<T*>(c.get()); t && !c->_destroyPending) return t;
        }
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : _components) {
            if (auto t = dynamic_cast<T*>(c.get()); t && !c->_destroyPending) out.push_back(t);
        }
        return out;
    }
    // Depth-first, this object first; inactive objects only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (auto t = GetComponent<T>()) return t;
        for (auto& child : _children) {
            if (auto t = child->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachInChildren<T>([&out](T& t) { out.push_back(&t); }, includeInactive);
        return out;
    }
    // Calls `visit` with each component of type T that GetComponentsInChildren would list, in
    // its order, collecting nothing (so allocating nothing). `visit` must not add or remove
    // components or children of the objects being walked.
    template <class T, class Visit>
    void ForEachInChildren(const Visit& visit, bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (auto& c : _components) {
            if (auto t = dynamic_cast<T*>(c.get()); t && !c->_destroyPending) visit(*t);
        }
        for (auto& child : _children)
            child->ForEachInChildren<T>(visit, includeInactive);
    }
    // This object first, then up through the parents.
    template <class T> T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->_parent) {
            if (auto t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }

    // Ends `subscription` when this object is destroyed.
    void BindSubscription(Subscription subscription) {
        _subscriptions.push_back(std::move(subscription));
    }

    SceneObject* parentObject() const { return _parent; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return _children; }

private:
    friend class World;
    friend class Transform;
    explicit SceneObject(std::string name);
    void Attach(std::unique_ptr<Component> component);
    // Recomputes active-in-hierarchy from the parent and runs the enable/disable hooks.
    void RefreshActive();

    std::string _name;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyPending = false;
    bool _persistent = false; // root survives scene loads
    int _layer = 0;
    SceneObject* _parent = nullptr;
    Transform* _transform = nullptr;
    RectTransform* _rectTransform = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<SceneObject>> _children;
    std::vector<Subscription> _subscriptions;
};

} // namespace eng

#include "engine/scene/World.h"

namespace eng {
template <class T> T* SceneObject::FindObjectOfType() {
    for (T* t : World::Current().template ComponentsOfType<T>()) {
        if (t->isActiveAndEnabled()) return t;
    }
    return nullptr;
}
template <class T> std::vector<T*> SceneObject::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    for (T* t : World::Current().template ComponentsOfType<T>()) {
        if (includeInactive || t->isActiveAndEnabled()) out.push_back(t);
    }
    return out;
}
} // namespace eng
