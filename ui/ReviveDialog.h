#pragma once

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/UIDialog.h"

// The one revive offer of a run. It stands the game still and counts down in real time; the
// answer goes out through dialogAction and the opener closes the dialog.
class ReviveDialog : public UIDialog {
public:
    static constexpr float REVIVE_TIME = 6; // countdown units; 1.5 of them pass per second

    eng::Ref<eng::Text> remainTime;
    eng::Ref<eng::Image> clockImage;

    void Start() override;
    void Update() override;
    // The back key cannot dismiss the offer.
    void DoBackButton() override {}

    void BtnRevive();
    void BtnCancel();

    float remaining() const { return _remainTime; }

private:
    void Answer(DialogAction action);

    float _remainTime = REVIVE_TIME;
    bool _counting = false;
};
