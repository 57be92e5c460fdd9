#pragma once

#include "engine/scene/SceneObject.h"
#include "util/TypeName.h"

// The one instance of a manager: found in the loaded scenes, or created on first access on an
// object named "Singleton of <type>", whose Init() then runs. Managers that override Awake or
// OnApplicationQuit call the base version first.
template <class T> class SingletonComponent : public eng::Component {
public:
    static T* instance() {
        if (!m_Instance) m_Instance = eng::SceneObject::FindObjectOfType<T>();
        if (!m_Instance) {
            auto* object = eng::SceneObject::Create("Singleton of " + util::FullTypeName<T>());
            m_Instance = object->template AddComponent<T>();
            m_Instance->Init();
        }
        T* found = m_Instance.get();
        if (static_cast<SingletonComponent*>(found)->isDontDestroy())
            eng::SceneObject::DontDestroyOnLoad(&found->gameObject());
        return found;
    }

    virtual void Init() {}

    void Awake() override {
        if (!m_Instance) m_Instance = static_cast<T*>(this);
    }
    void OnApplicationQuit() override { m_Instance.reset(); }

protected:
    SingletonComponent() = default;
    virtual bool isDontDestroy() const { return false; }

    static inline eng::Ref<T> m_Instance;
};
