#pragma once

#include "ui/UIDialog.h"

#include <string_view>

namespace eng {
class Text;
class SceneObject;
class Transform;
} // namespace eng

// A message with a yes button and an optional no button. It stands the game still while it
// is open. Its buttons only answer (confirmStep, and dialogAction Ok / Cancel): the opener
// closes it; the back key closes it without an answer.
class ConfirmDialog : public UIDialog {
public:
    enum class ConfirmStep { Ready = 0, Confirm = 1, Cancel = 2, None = 3 };

    eng::Ref<eng::Text> mainText;
    eng::ReactiveProperty<ConfirmStep> confirmStep{ConfirmStep::None};
    eng::Ref<eng::SceneObject> noBtn;
    eng::Ref<eng::Transform> YesBtn;

    // A confirmation showing the text of `key`; with `activateCancel` false only a centred yes
    // button. Null when the dialog cannot be made.
    static ConfirmDialog* CreateConfirmDialog(std::string_view key, bool activateCancel);
    // The back key's question on the lobby and the HUD: no closes it, yes quits. False when
    // the dialog cannot be made.
    static bool AskToQuit();

    void Start() override;
    void SetMessage(std::string_view stringKey);
    void HideCancelBtn();
    void BtnYes();
    void BtnNo();
    void DoBackButton() override;
};
