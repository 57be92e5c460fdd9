#pragma once

#include "engine/routine/Routine.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/UIDialog.h"

#include <string>
#include <vector>

class ComboObject;
class FeverGauge;

// The HUD over the play field for a whole run: the score, the fever gauge as the run's gauge
// has it, the combo title and pop-ups. Opening it begins the run's gauge. When the window
// loses the player mid-run, it presses its pause button, as a tap would: not while anything
// covers the run (the pause itself, a notice, the tutorial, the revive offer, the result).
class PlayGameDialog : public UIDialog {
public:
    static constexpr int COMBO_POOL_SIZE = 10;

    eng::Ref<eng::Text> scorePointText;
    eng::Ref<eng::Image> feverBar;
    eng::Ref<eng::Image> feverIcon;    // may be absent
    eng::Ref<eng::Button> pauseButton; // may be absent
    eng::Ref<eng::Text> comboText;     // may be absent
    std::string comboTemplate;
    eng::Transform* comboPos = nullptr;

    void Awake() override;
    void Start() override;
    void DoBackButton() override;

    void ShowComboObject(int comboCount);
    eng::Routine BlurComboTitle();
    void BtnOption();

    const std::vector<eng::Ref<ComboObject>>& comboObjects() const { return _comboObjects; }

private:
    void DrawFeverGauge(FeverGauge& gauge);
    void OnCombo(int count);
    void ShowFeverIcon(bool fever);
    void ShowPlayer(bool show);

    std::vector<eng::Ref<ComboObject>> _comboObjects;
};
