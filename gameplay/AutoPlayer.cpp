/*
 * Plays the run unattended: each frame Update finds the obstacle the shark must reach next, has
 * DashHitsArc run the flight forward against the turning arcs, and taps or waits on the answer. A
 * decision is drawn only when that answer changes, and it then stands in _tapping. Losing control
 * of the shark clears the remembered answer, which forces a new decision at the next rest.
 */
#include "gameplay/AutoPlayer.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/ObstacleCircle.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"

#include <algorithm>

namespace {
constexpr float kStep = 1.0f / 60.0f;
constexpr eng::Vector2 kTapPoint = PlayerControl::kOpenFieldPoint;
} // namespace

bool AutoPlayer::DashHitsArc(const PlayerControl& player, const ObstacleObject& target) {
    if (PlayingGameManager::instance()->IsFever || !player._PlayerObject) return false;
    eng::Transform& shark = player._PlayerObject->transform();
    const eng::Vector3 path = target.transform().localPosition() - shark.localPosition();
    const float v = PlayerControl::PLAYER_SPEED;
    const float duration = path.magnitude() / (v * v);
    return target.AnyArc([&](const ObstacleCircle& arc) {
        if (!arc._image) return false;
        const eng::Vector3 start = shark.position() - arc.transform().position();
        const float radius = arc.transform().lossyScale().x * arc._Width * 0.5f;
        // The loop runs a step past the duration while p stops at 1, so the landing place is
        // tested too, and a path of zero length still tests the shark where it is.
        for (float t = 0; t <= duration + kStep; t += kStep) {
            const float p = duration > 0 ? std::min(1.0f, t / duration) : 1.0f;
            // Turns the arc as ObstacleCircle::Update will: at speed 90 and direction -1 it stands
            // 45 degrees back after half a second.
            const float turned = arc.transform().rotation() + arc._Speed * arc._RandomDirection * t;
            if (ObstacleCircle::Touches(player._PlayerWorldSize, start + path * p, radius,
                                        arc._image->fillAmount, arc._image->fillClockwise, turned))
                return true;
        }
        return false;
    });
}

void AutoPlayer::Update() {
    if (held) return;
    auto* registry = PlayGameStaticData::StaticData;
    PlayerControl* player = registry ? registry->_PlayerControl : nullptr;
    ObstacleControl* course = registry ? registry->_ObstacleControl : nullptr;
    ObstacleObject* target = course ? course->GetNextObstacleForCollision() : nullptr;
    if (!player || !target || !player->IsAbleToControl() || !player->canMove()) {
        _wayWasClear.reset(); // after a dash or a bounce the shark rests somewhere new
        return;
    }
    if (_decidedFor.get() != target) {
        _decidedFor = target;
        _waited = 0;
    }
    _waited += eng::Time::deltaTime();
    const bool clear = !DashHitsArc(*player, *target);
    // An empty _wayWasClear differs from both answers, so the first look at a resting shark also
    // draws a decision.
    if (_wayWasClear != clear) {
        _wayWasClear = clear;
        const bool wrong = eng::Random::Range(0.0f, 1.0f) > skill;
        // Taps on a clear way judged rightly or a closed way judged wrongly; at skill 0.9 a draw
        // of 0.95 is wrong.
        _tapping = clear != wrong;
    }
    if (_tapping || _waited > kPatience) Tap();
}

void AutoPlayer::Tap() {
    eng::Input::PushPointer({eng::PointerEvent::Phase::Down, 0, kTapPoint});
    eng::Input::PushPointer({eng::PointerEvent::Phase::Up, 0, kTapPoint});
}
