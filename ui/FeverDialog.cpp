#include "ui/FeverDialog.h"

#include "data/Setting.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

void FeverDialog::Start() {
    // No base hook: the overlay must not take the back key from the dialogs of the run.
    if (!feverTemplate.empty()) eng::SceneObject::Instantiate(feverTemplate, feverPos);
    _blurTime = Dovr::SettingData::GetValue("Fever_time");
    StartRoutine(BlurBg());
}

eng::Routine FeverDialog::BlurBg() {
    for (;; co_await eng::NextFrame{}) {
        const float dt = eng::Time::deltaTime();
        _blurTime -= dt;
        if (_blurTime < 0.5f) {
            _blurSpeed = 4;
        } else if (_blurTime < 1.5f) {
            _blurSpeed = 2;
        } else if (_blurSpeed <= 0) {
            continue;
        }
        if (!bg) continue;
        bg->color.a -= _blurSpeed * dt;
        if (bg->color.a <= 0) bg->color = eng::Color::white();
    }
}
