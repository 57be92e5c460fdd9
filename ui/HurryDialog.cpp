/*
 * Turns a clock a little each frame and reverses it on a timer; Start resets rotation, direction
 * and timer before the routine runs.
 */
#include "ui/HurryDialog.h"

#include "engine/core/Time.h"

void HurryDialog::Start() {
    // No base hook: the warning must not take the back key.
    if (!_made && clock) {
        // Read only once: at a later opening the clock may still stand mid-swing.
        _made = true;
        _madeRotation = clock->localRotation();
    }
    if (clock) clock->SetLocalRotation(_madeRotation);
    _rotationDir = 1;
    _timer = 0;
    StartRoutine(Swing());
}

eng::Routine HurryDialog::Swing() {
    for (; clock; co_await eng::NextFrame{}) {
        const float dt = eng::Time::deltaTime();
        _timer += dt;
        // One leg, 400 degrees per second for 0.1 s, is about 40 degrees.
        clock->SetLocalRotation(clock->localRotation() +
                                static_cast<float>(_rotationDir) * SWING_SPEED * dt);
        if (_timer > SWING_PERIOD) {
            _rotationDir = -_rotationDir;
            _timer = 0;
        }
    }
}
