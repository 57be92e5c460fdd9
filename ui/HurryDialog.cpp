#include "ui/HurryDialog.h"

#include "engine/core/Time.h"

void HurryDialog::Start() {
    // No base hook: the warning must not take the back key.
    StartRoutine(Swing());
}

eng::Routine HurryDialog::Swing() {
    for (; clock; co_await eng::NextFrame{}) {
        const float dt = eng::Time::deltaTime();
        _timer += dt;
        clock->SetLocalRotation(clock->localRotation() +
                                static_cast<float>(_rotationDir) * SWING_SPEED * dt);
        if (_timer > SWING_PERIOD) {
            _rotationDir = -_rotationDir;
            _timer = 0;
        }
    }
}
