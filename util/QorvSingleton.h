#pragma once

#include "engine/scene/SceneObject.h"
#include "util/TypeName.h"

namespace QorvLib {

// Like SingletonComponent, but the created object is named "<full type>(Singleton)", only a
// created instance is kept across scene loads, and no Init() runs. A derived class that
// overrides Awake replaces the registration step.
template <class T> class QorvSingleton : public eng::Component {
public:
    static T* instance() {
        if (!_instance) _instance = eng::SceneObject::FindObjectOfType<T>();
        if (!_instance) {
            auto* object = eng::SceneObject::Create(util::FullTypeName<T>() + "(Singleton)");
            _instance = object->template AddComponent<T>();
            eng::SceneObject::DontDestroyOnLoad(object);
        }
        return _instance.get();
    }

    void Awake() override {
        if (!_instance) _instance = static_cast<T*>(this);
    }
    void OnApplicationQuit() override { _instance.reset(); }

protected:
    QorvSingleton() = default;
    static inline eng::Ref<T> _instance;
};

} // namespace QorvLib
