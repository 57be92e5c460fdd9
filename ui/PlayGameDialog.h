#pragma once

#include "engine/routine/Routine.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/UIDialog.h"

#include <string>
#include <vector>

class ComboObject;
class FeverDialog;

// The HUD over the play field for a whole run: the score, the fever gauge and its spells, the
// combo title and pop-ups. It observes the run's values and writes the run's fever flags.
class PlayGameDialog : public UIDialog {
public:
    static constexpr int COMBO_POOL_SIZE = 10;

    eng::Ref<eng::Text> scorePointText;
    eng::Ref<eng::Image> feverBar;
    eng::Ref<eng::Image> feverIcon; // may be absent
    eng::Ref<eng::Text> comboText;  // may be absent
    std::string comboTemplate;
    eng::Transform* comboPos = nullptr;

    void Awake() override;
    void Start() override;
    void DoBackButton() override;

    void FillFeverGauge();
    void ReduceFeverIcons();
    void CheckFeverStart();
    void InitFeverIcon();
    eng::Routine FillFeverBar(bool feverItem);
    eng::Routine ReduceFeverBar();
    void ShowComboObject(int comboCount);
    eng::Routine BlurComboTitle();
    void BtnOption();

    FeverDialog* feverDialog() const { return _feverDialog.get(); }
    const std::vector<eng::Ref<ComboObject>>& comboObjects() const { return _comboObjects; }

private:
    void OnCombo(int count);
    void OnFamilyItem();
    void StartFever();
    void EndFever();
    void SetFill(float fill);
    void ShowPlayer(bool show);

    eng::Ref<FeverDialog> _feverDialog;
    float _feverTimer = 0;
    float _feverTime = 0;
    std::vector<eng::Ref<ComboObject>> _comboObjects;
};
