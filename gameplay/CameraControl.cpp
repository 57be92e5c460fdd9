/*
 * Scrolls the world container against the player's movement, so the shark stays in view without a
 * moving camera. Start launches one routine that drops the container to its start height, then
 * each frame takes a target from FollowTarget and covers the share of the distance that
 * FollowFactor gives.
 */
#include "gameplay/CameraControl.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"

namespace {
// The world slides in from this far above at the start of a run.
constexpr eng::Vector3 kStartPosition{0, 1000, 0};
} // namespace

eng::Vector3 CameraControl::FollowTarget(eng::Vector3 playerLocal, bool isFever, bool feverPreEnd) {
    // A player at (50, 200) gives (-50, -600) outside a fever; feverPreEnd brings the 400 back
    // before the fever is over.
    const float offset = !isFever || feverPreEnd ? 400.0f : 1.0f;
    return {-playerLocal.x, -(playerLocal.y + offset), 0};
}

float CameraControl::FollowFactor(float dt, bool isFever) {
    // At 1/60 s this is about 0.083, or 0.139 in a fever. The clamp makes a long frame land on the
    // target instead of overshooting it.
    return eng::math::Clamp01(dt * dt * (isFever ? 500.0f : 300.0f));
}

void CameraControl::Start() {
    StartRoutine(Follow());
}

eng::Routine CameraControl::Follow() {
    auto* registry = PlayGameStaticData::StaticData;
    PlayerControl* control = registry ? registry->_PlayerControl : nullptr;
    eng::Ref<eng::SceneObject> player = control ? control->_PlayerObject : nullptr;
    eng::Ref<eng::Transform> container = registry ? registry->_WroldTransform : nullptr;
    if (!player || !container) {
        eng::Log::Error("####> CameraControl: no player or world container to follow");
        co_return;
    }
    // The start position and the targets all have z 0, so the container's own depth is kept here
    // and put back on each step.
    const float z = container->localPosition().z;
    container->SetLocalPosition(kStartPosition);
    co_await eng::NextFrame{};
    while (player && container) {
        const auto& run = *PlayingGameManager::instance();
        const eng::Vector3 t =
            FollowTarget(player->transform().localPosition(), run.IsFever, run.feverPreEnd);
        const float f = FollowFactor(eng::Time::deltaTime(), run.IsFever);
        eng::Vector3 c = container->localPosition();
        c = c + (t - c) * f;
        c.z = z;
        container->SetLocalPosition(c);
        co_await eng::NextFrame{};
    }
}
