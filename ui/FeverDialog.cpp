#include "ui/FeverDialog.h"

#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/FeverGauge.h"

#include <limits>

void FeverDialog::Start() {
    // No base hook: the overlay must not take the back key from the dialogs of the run.
    if (!_made) {
        _made = true;
        _madeBlurSpeed = _blurSpeed;
        if (bg) _madeColor = bg->color;
    }
    _blurSpeed = _madeBlurSpeed;
    if (bg) bg->color = _madeColor;
    // The effect lives under the overlay: hidden with it, it drops its sparks, and it starts
    // afresh at the next opening.
    if (!_aura && !feverTemplate.empty())
        _aura = eng::SceneObject::Instantiate(feverTemplate, feverPos);
    StartRoutine(BlurBg());
}

eng::Routine FeverDialog::BlurBg() {
    for (;; co_await eng::NextFrame{}) {
        const float dt = eng::Time::deltaTime();
        const float left = gauge ? gauge->RemainingTime() : std::numeric_limits<float>::infinity();
        if (left < 0.5f) {
            _blurSpeed = 4;
        } else if (left < 1.5f) {
            _blurSpeed = 2;
        }
        if (_blurSpeed <= 0 || !bg) continue;
        bg->color.a -= _blurSpeed * dt;
        if (bg->color.a <= 0) bg->color = eng::Color::white();
    }
}
