/*
 * Asks one question while game time stands still: Start sets the time scale to 0, and the yes, no
 * and back handlers set it to 1 again. The opener subscribes to confirmStep on the returned dialog
 * and does the closing there, as AskToQuit does. Creation fills in the text first, then drops the
 * no button if it is not wanted.
 */
#include "ui/ConfirmDialog.h"

#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/StringSetter.h"
#include "ui/UIDialogManager.h"

ConfirmDialog* ConfirmDialog::CreateConfirmDialog(std::string_view key, bool activateCancel) {
    auto* dialog = UIDialogManager::instance()->CreateDialog<ConfirmDialog>();
    if (!dialog) return nullptr;
    dialog->SetMessage(key);
    if (!activateCancel) dialog->HideCancelBtn();
    return dialog;
}

bool ConfirmDialog::AskToQuit() {
    ConfirmDialog* confirm = CreateConfirmDialog("str.quit", true);
    if (!confirm) return false;
    eng::Ref<ConfirmDialog> asked(confirm);
    // The step starts as None, which matches neither branch, so nothing closes or quits before a
    // button is pressed.
    confirm->confirmStep
        .Subscribe([asked](ConfirmStep step) {
            if (step == ConfirmStep::Cancel && asked) asked->CloseDialog();
            if (step == ConfirmStep::Confirm) eng::Device::Quit();
        })
        .AddTo(confirm->gameObject());
    return true;
}

void ConfirmDialog::Start() {
    UIDialog::Start();
    eng::Time::SetTimeScale(0);
}

void ConfirmDialog::SetMessage(std::string_view stringKey) {
    if (mainText) mainText->text = StringSetter::LoadTextFromKey(stringKey);
}

void ConfirmDialog::HideCancelBtn() {
    if (!noBtn) return;
    noBtn->SetActive(false);
    if (!YesBtn) return;
    // A lone button under a notice reads as an acknowledgement.
    if (auto* label = YesBtn->gameObject().GetComponentInChildren<StringSetter>()) {
        label->ChangeKey("str.ok");
        label->ReLoad();
    }
    // Only x moves to the centre; y and z keep the place the button already had.
    eng::Vector3 at = YesBtn->localPosition();
    YesBtn->SetLocalPosition({0, at.y, at.z});
    // A rectangle keeps the place its layout gives it, so it is moved there as well.
    if (auto* rect = YesBtn->gameObject().GetComponent<eng::RectTransform>())
        rect->anchoredPosition.x = -rect->AnchorPoint().x;
}

void ConfirmDialog::BtnYes() {
    // Time runs again before the answer goes out, so a time scale set by a subscriber is not
    // overwritten here.
    eng::Time::SetTimeScale(1);
    dialogAction.SetValue(DialogAction::Ok);
    confirmStep.SetValue(ConfirmStep::Confirm);
}

void ConfirmDialog::BtnNo() {
    eng::Time::SetTimeScale(1);
    dialogAction.SetValue(DialogAction::Cancel);
    confirmStep.SetValue(ConfirmStep::Cancel);
}

void ConfirmDialog::DoBackButton() {
    eng::Time::SetTimeScale(1);
    UIDialog::DoBackButton();
}
