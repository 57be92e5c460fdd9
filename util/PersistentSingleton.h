#pragma once

#include "engine/scene/SceneObject.h"
#include "util/TypeName.h"

// A host that outlives scene loads: found or created (on an object named after the class) on
// first access, and kept across loads either way. It handles no engine hooks.
template <class T> class PersistentSingleton : public eng::Component {
public:
    PersistentSingleton() = default;

    static T* Instance() {
        if (!m_Instance) {
            m_Instance = eng::SceneObject::FindObjectOfType<T>();
            if (!m_Instance)
                m_Instance =
                    eng::SceneObject::Create(util::ShortTypeName<T>())->template AddComponent<T>();
            eng::SceneObject::DontDestroyOnLoad(&m_Instance->gameObject());
        }
        return m_Instance.get();
    }

protected:
    static inline eng::Ref<T> m_Instance;
};
