#include "ui/UIDialog.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/reactive/FrameStream.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SafeArea.h"
#include "services/SoundManager.h"
#include "ui/UIDialogManager.h"

void UIDialog::Start() {
    eng::Log::Debug("Regist Back-button." + gameObject().name());
    eng::EveryUpdate(gameObject())
        .Where([](const eng::Unit&) { return eng::Input::GetBackKeyDown(); })
        .Subscribe([this](const eng::Unit&) {
            // A dialog closed earlier this frame is still in the scene until the frame ends.
            if (isActiveAndEnabled() && !gameObject().IsDestroyPending()) DoBackButton();
        })
        .AddTo(gameObject());
    ApplyBackBtnPanel();
}

void UIDialog::DoBackButton() {
    if (UIDialogManager::instance()->IsTopDialog(this)) CloseDialog();
}

void UIDialog::OnDisable() {
    OnCloseDialog.Invoke(this);
}

void UIDialog::CloseDialog() {
    PlayClickSound();
    _DialogState.SetValue(DialogState::OnClosed);
    UIDialogManager::instance()->CloseDialog(this);
}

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
