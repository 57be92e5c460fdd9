#pragma once

#include "engine/scene/Component.h"

class FeverDialog;
class FeverGauge;
class PlayerControl;
class UIDialog;

// The screens of a run, opened and closed as the run announces: the hurry warning, the revive
// offer (its answer goes back to the run), the result with the run's score and the fever
// overlay. It finds the run's pieces in the play scene's registry at its first frame, and makes
// the two overlays then, once: each warning and each fever opens the same one again, so that
// a frame of the run builds no screen.
class RunScreenFlow : public eng::Component {
public:
    void Start() override;

    // The fever overlay while it is open.
    FeverDialog* feverDialog() const;

private:
    void ListenTo(PlayerControl& player);
    void ListenTo(FeverGauge& gauge);
    void ShowHurry(bool shown);
    void OfferRevive();
    void ShowResult(int score);
    void ShowFever(bool shown);
    // The kept overlay from `path`, made now when it was not; null when it cannot be made.
    UIDialog* Overlay(eng::Ref<UIDialog>& kept, const char* path);
    static void Show(UIDialog* overlay, bool shown, bool becomesTop);

    eng::Ref<PlayerControl> _player;
    eng::Ref<FeverGauge> _gauge;
    eng::Ref<UIDialog> _hurryDialog, _feverDialog; // kept, open or not
};
