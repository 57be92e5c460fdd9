/*
 * Gives dialogs their shared answers to keys, the back button and closing. Start switches key
 * hearing on, and until then the manager drops presses meant for the dialog. CloseDialog marks the
 * state and leaves the stack and the object's end to the manager.
 */
#include "ui/UIDialog.h"

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "services/SoundManager.h"
#include "ui/UIDialogManager.h"

void UIDialog::Start() {
    eng::Log::Debug("Regist Back-button." + gameObject().name());
    _hearsKeys = true;
    ApplyBackBtnPanel();
}

bool UIDialog::HearsKeys() const {
    // A dialog closed earlier this frame is still in the scene until the frame ends.
    return _hearsKeys && isActiveAndEnabled() && !gameObject().IsDestroyPending();
}

void UIDialog::OnKeyDown(eng::Key key) {
    if (eng::IsConfirmKey(key) && defaultButton) PressAsTapped(*defaultButton);
}

// The rectangle is in the button's own space, so its middle is found there and then transformed: x
// = -50 with width 100 gives 0, x = 0 gives 50, whatever the pivot.
bool UIDialog::PressAsTapped(eng::Button& button) {
    const eng::RectTransform* rect = button.gameObject().rectTransform();
    if (!button.interactable || !rect) return false;
    const eng::Rect r = rect->rect();
    const eng::Vector3 middle =
        button.transform().TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0});
    if (eng::Input::TopTargetAt(middle.xy()) != &button) return false;
    button.onClick.Invoke();
    return true;
}

void UIDialog::DoBackButton() {
    CloseDialog();
}

// Deactivation is not always a close: a dialog hidden beneath one with IsHideBeforeDialoges raises
// this too, so listeners may hear it more than once.
void UIDialog::OnDisable() {
    OnCloseDialog.Invoke(this);
}

void UIDialog::CloseDialog() {
    PlayClickSound();
    _DialogState.SetValue(DialogState::OnClosed);
    UIDialogManager::instance()->CloseDialog(this);
}

// The name must match the one UIDialogManager::CreateDialog gives the backdrop. A dialog made
// without a backdrop has no such child, and nothing happens.
void UIDialog::ApplyBackBtnPanel() {
    for (const auto& child : gameObject().children()) {
        if (child->name() != "bg_backBtn(Clone)") continue;
        if (auto* button = child->GetComponent<eng::Button>())
            button->interactable = !_prohibitBackPanel;
        return;
    }
}

void UIDialog::SetSafeArea() {
    if (auto* rect = gameObject().GetComponent<eng::RectTransform>())
        eng::SafeArea::Fit(*rect, eng::SafeArea::DeviceSafeArea(),
                           eng::SafeArea::DeviceScreenSize());
}

void UIDialog::PlayClickSound() {
    SoundManager::instance()->PlaySound("effect_button");
}
