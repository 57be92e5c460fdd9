#pragma once

#include "engine/scene/Component.h"

class FeverDialog;
class FeverGauge;
class PlayerControl;
class UIDialog;

// The screens of a run, opened and closed as the run announces: the hurry warning, the revive
// offer (its answer goes back to the run), the result with the run's score and the fever
// overlay. It finds the run's pieces in the play scene's registry at its first frame.
class RunScreenFlow : public eng::Component {
public:
    void Start() override;

    FeverDialog* feverDialog() const { return _feverDialog.get(); }

private:
    void ListenTo(PlayerControl& player);
    void ListenTo(FeverGauge& gauge);
    void ShowHurry(bool shown);
    void OfferRevive();
    void ShowResult(int score);
    void ShowFever(bool shown);

    eng::Ref<PlayerControl> _player;
    eng::Ref<FeverGauge> _gauge;
    eng::Ref<UIDialog> _hurryDialog;
    eng::Ref<FeverDialog> _feverDialog;
};
