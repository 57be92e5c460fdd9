#pragma once

#include "engine/core/RingQueue.h"
#include "engine/scene/SceneObject.h"
#include "util/SingletonComponent.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace eng {
class ParticleSystem;
}

// Pools of the particle effects a run shows at almost every arrival, made in advance so an
// arrival neither loads nor creates one. One per scene.
class EffectManager : public SingletonComponent<EffectManager> {
public:
    static constexpr std::string_view FILE_PATH = "Effect/EFFECT/Test/";
    static constexpr std::string_view BOUNCE_PUFF = "Debuff_01";

    void InitEffectManager();
    void PreLoadEffect(std::string_view effectName, std::uint16_t num);
    eng::SceneObject* CreateEffect(std::string_view fileName);
    // An idle instance, activated (under `parent` when given); null when the pool is empty
    // or unknown.
    eng::SceneObject* GetEffect(std::string_view effectName, eng::Transform* parent);
    void SetContainer(std::string_view containerKey, eng::SceneObject* effect);

    std::size_t IdleCount(std::string_view effectName) const;

    // The scene's manager if one is running; never creates one (for teardown paths).
    static EffectManager* Existing() { return m_Instance.get(); }

private:
    std::map<std::string, eng::RingQueue<eng::Ref<eng::SceneObject>>, std::less<>>
        _effectDictionary;
};

// Returns a pooled effect to its pool when its particles have stopped or it is deactivated.
class EffectAutoDestroy : public eng::Component {
public:
    std::string EffectKey;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    eng::Ref<eng::ParticleSystem> _ps; // the first particle system on the instance or below
};
