#include "gameplay/EffectManager.h"

#include "data/ResourceUtils.h"
#include "engine/fx/ParticleSystem.h"
#include "gameplay/PlayGameStaticData.h"

#include <algorithm>
#include <string>

namespace {
// Instances destroyed with whatever they were attached to stay in their queue as dead handles.
bool Usable(const eng::Ref<eng::SceneObject>& effect) {
    return effect && !effect->IsDestroyPending();
}
} // namespace

void EffectManager::InitEffectManager() {
    _effectDictionary.clear();
    PreLoadEffect("startail", 10);
    PreLoadEffect("Fever_02", 10);
    // A bounce takes longer than its puff, so a few cover even bounces in quick succession.
    PreLoadEffect(BOUNCE_PUFF, 3);
}

void EffectManager::PreLoadEffect(std::string_view effectName, std::uint16_t num) {
    for (std::uint16_t i = 0; i < num; ++i) {
        eng::SceneObject* effect = CreateEffect(effectName);
        if (!effect) return;
        effect->AddComponent<EffectAutoDestroy>()->EffectKey = std::string(effectName);
        auto& queue = _effectDictionary[std::string(effectName)];
        queue.emplace_back(effect);
        effect->SetActive(false);
    }
}

eng::SceneObject* EffectManager::CreateEffect(std::string_view fileName) {
    auto* registry = PlayGameStaticData::StaticData;
    // Logs "####> Effect Null !!!!" itself when nothing could be made.
    return Dovr::ResourceUtils::CreateEffect(std::string(FILE_PATH) + std::string(fileName),
                                             registry ? registry->effectCanvas : nullptr);
}

eng::SceneObject* EffectManager::GetEffect(std::string_view effectName, eng::Transform* parent) {
    auto found = _effectDictionary.find(effectName);
    if (found == _effectDictionary.end()) return nullptr;
    auto& queue = found->second;
    while (!queue.empty() && !Usable(queue.front()))
        queue.pop_front();
    if (queue.empty()) return nullptr;
    eng::SceneObject* effect = queue.front().get();
    queue.pop_front();
    if (parent) effect->transform().SetParent(parent);
    effect->SetActive(true);
    return effect;
}

void EffectManager::SetContainer(std::string_view containerKey, eng::SceneObject* effect) {
    if (effect) effect->SetActive(false);
    auto found = _effectDictionary.find(containerKey);
    if (!effect || found == _effectDictionary.end()) return;
    auto& queue = found->second;
    if (std::find(queue.begin(), queue.end(), effect) == queue.end()) queue.emplace_back(effect);
}

std::size_t EffectManager::IdleCount(std::string_view effectName) const {
    auto found = _effectDictionary.find(effectName);
    if (found == _effectDictionary.end()) return 0;
    return static_cast<std::size_t>(
        std::count_if(found->second.begin(), found->second.end(), Usable));
}

void EffectAutoDestroy::Awake() {
    _ps = gameObject().GetComponentInChildren<eng::ParticleSystem>(true);
}

void EffectAutoDestroy::Update() {
    // An instance without particles has nothing to wait for.
    if (_ps && _ps->isPlaying()) return;
    if (auto* manager = EffectManager::Existing()) manager->SetContainer(EffectKey, &gameObject());
}

void EffectAutoDestroy::OnDisable() {
    // Destruction (a scene change, or the object it was attached to going) also disables it;
    // a dying instance is not put back.
    if (gameObject().IsDestroyPending()) return;
    if (auto* manager = EffectManager::Existing()) manager->SetContainer(EffectKey, &gameObject());
}
