/*
 * Runs one trip out and back per activation: enabling the object resets the trip and starts a
 * routine that moves it every frame and finally deactivates it.
 */
#include "gameplay/FamilySharkObject.h"

#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

namespace {
constexpr float kTurnAfter = 0.9f; // seconds
}

eng::Routine FamilySharkObject::MoveShark() {
    for (;;) {
        const float dt = eng::Time::deltaTime();
        transform().SetLocalPosition(transform().localPosition() + MoveDir * dt * MOVE_SPEED);
        _timer += dt;
        if (_timer > kTurnAfter) {
            _timer = 0;
            // Also reversed at the end of the way back, so the direction is again the one the
            // owner set.
            MoveDir = -MoveDir;
            if (_isReturn) {
                gameObject().SetActive(false);
                co_return;
            }
            _isReturn = true;
        }
        co_await eng::NextFrame{};
    }
}

void FamilySharkObject::OnEnable() {
    _isReturn = false;
    _timer = 0;
    StartRoutine(MoveShark());
}
