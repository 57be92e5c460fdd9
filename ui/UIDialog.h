#pragma once

#include "engine/input/Input.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/reactive/Signal.h"
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"

#include <string>

// Base of every screen but the play field. A dialog is made from "DialogPrefab/<class>" by
// UIDialogManager::CreateDialog, lives on the manager's stack and answers the keys while it is
// on top: the manager hands each press to the top dialog alone, so an override never has to
// ask whether it is on top.
class UIDialog : public eng::Component {
public:
    enum class DialogState { None = 0, OnTop = 1, OnUnder = 2, OnClosed = 3 };
    enum class DialogAction { None = 0, Ok = 1, Cancel = 2 };

    // Set on the dialog's template.
    bool IsHideBeforeDialoges = false;
    bool IsHaveCustomBackButton = false;
    // The button Space and Enter press: the confirming one (ok, yes, resume, revive, retry,
    // play), set by the template that makes it; a dialog without one ignores those keys. The
    // back key stays the way back. Pressed only as a tap on it would be (PressAsTapped).
    eng::Ref<eng::Button> defaultButton;

    eng::Signal<UIDialog*> OnCloseDialog; // raised each time the dialog's object is deactivated
    eng::ReactiveProperty<DialogState> _DialogState{DialogState::None};
    eng::ReactiveProperty<DialogAction> dialogAction{DialogAction::None};

    virtual std::string OpenSoundKey() const { return "popup"; }

    // The first-activation hook: makes the dialog hear the keys and applies the backdrop state.
    // Overrides call it first unless they must never answer the keys.
    void Start() override;
    virtual void DoBackButton();
    // Any key but back. By default Space and Enter press the default button.
    virtual void OnKeyDown(eng::Key key);
    // Whether a key pressed now would reach this dialog, were it on top.
    bool HearsKeys() const;
    void OnDisable() override;
    virtual void CloseDialog();

    // Takes effect when the backdrop state is next applied (at first activation).
    void SetProhibitBackBtnPanel(bool bProhibit) { _prohibitBackPanel = bProhibit; }
    void ApplyBackBtnPanel();
    void SetSafeArea();
    void PlayClickSound();
    // Clicks `button` as a tap on its middle would: only when it is interactable and nothing
    // covers it there (a notice over the dialog, the dialog beneath one). Whether it clicked.
    static bool PressAsTapped(eng::Button& button);

protected:
    bool _prohibitBackPanel = false;

private:
    bool _hearsKeys = false;
};
