#include "ui/ReviveDialog.h"

#include "engine/core/Time.h"

#include <algorithm>
#include <string>

void ReviveDialog::Start() {
    UIDialog::Start();
    eng::Time::SetTimeScale(0);
    _remainTime = REVIVE_TIME;
    _counting = true;
}

void ReviveDialog::Update() {
    if (!_counting) return;
    // Real time: the game itself stands still under the offer.
    _remainTime -= 1.5f * eng::Time::unscaledDeltaTime();
    if (clockImage) clockImage->fillAmount = std::max(0.0f, _remainTime / REVIVE_TIME);
    if (remainTime) remainTime->text = std::to_string(static_cast<int>(_remainTime));
    if (_remainTime <= 0) Answer(DialogAction::Cancel);
}

void ReviveDialog::BtnRevive() {
    PlayClickSound();
    Answer(DialogAction::Ok);
}

void ReviveDialog::BtnCancel() {
    PlayClickSound();
    Answer(DialogAction::Cancel);
}

void ReviveDialog::Answer(DialogAction action) {
    // One answer ends the countdown, whether or not the opener closes the dialog at once.
    _counting = false;
    dialogAction.SetValue(action);
}
