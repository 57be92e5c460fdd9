/*
 * Builds the playable characters' scene templates from the character table. Registration only
 * stores a builder for each path; the sprites and the idle, dash and die clips are made when a
 * builder runs on a new root object.
 */
#include "gameplay/CharacterTemplates.h"

#include "data/PlayerCharacter.h"
#include "engine/fx/Animator.h"
#include "engine/resources/Resources.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace {
using eng::AnimationClip;
using eng::Vector3;

constexpr float kSize = 64; // the tables assume a shark about 60 units wide

// Prefix "shark" with state "_idle" loads "Character/shark_idle".
std::shared_ptr<eng::Sprite> Frame(const std::string& prefix, const char* state) {
    return eng::Resources::Load<eng::Sprite>("Character/" + prefix + state);
}

AnimationClip Idle(const std::string& prefix) {
    AnimationClip clip;
    clip.loop = true;
    AnimationClip::Track t;
    t.sprite = {{0, Frame(prefix, "_idle")}};
    // Widens by 6% and flattens by 5% halfway through; the first and last keys are equal, so the
    // loop has no jump.
    t.scale = {{0, {1, 1, 1}}, {0.6f, {1.06f, 0.95f, 1}}, {1.2f, {1, 1, 1}}};
    t.rotation = {{0, 0}};
    clip.tracks.push_back(std::move(t));
    return clip;
}

AnimationClip Dash(const std::string& prefix) {
    AnimationClip clip;
    clip.loop = true;
    AnimationClip::Track t;
    t.sprite = {{0, Frame(prefix, "_dash")}};
    // Begins and ends on the same stretch, for the same seamless loop.
    t.scale = {{0, {0.9f, 1.15f, 1}}, {0.1f, {0.92f, 1.1f, 1}}, {0.2f, {0.9f, 1.15f, 1}}};
    clip.tracks.push_back(std::move(t));
    return clip;
}

AnimationClip Die(const std::string& prefix) {
    AnimationClip clip;
    AnimationClip::Track t;
    t.sprite = {{0, Frame(prefix, "_die")}};
    t.scale = {{0, {1, 1, 1}}, {0.5f, {0.8f, 0.8f, 1}}};
    clip.tracks.push_back(std::move(t));
    return clip;
}
} // namespace

void RegisterCharacterTemplates() {
    for (const auto& row : Dovr::PlayerCharacterData::_playerCharacters().Records()) {
        if (row.path.empty()) continue;
        // The builder captures its own copy of the prefix, so it does not depend on the row when
        // it runs later.
        std::string prefix = row.aniprefix;
        eng::Templates::Register(row.path, [prefix](eng::SceneObject& root) {
            root.AddComponent<eng::RectTransform>()->sizeDelta = {kSize, kSize};
            auto* image = root.AddComponent<eng::Image>();
            image->raycastTarget = false;
            // A row without a prefix still gets a sized image, but no sprite and no animator.
            if (prefix.empty()) return;
            image->sprite = Frame(prefix, "_idle");
            auto* animator = root.AddComponent<eng::Animator>();
            // State names carry the prefix, so code that plays a state must join the same prefix
            // and suffix.
            animator->states.emplace(prefix + "_idle", Idle(prefix));
            animator->states.emplace(prefix + "_dash", Dash(prefix));
            animator->states.emplace(prefix + "_die", Die(prefix));
        });
    }
}
