#pragma once

#include "engine/scene/Component.h"

namespace eng {
class Button;
}
class UIDialog;

// Closes a dialog straight through the manager when its button is clicked: no click sound,
// and no CloseDialog() override of the dialog runs.
class OnBtnClose : public eng::Component {
public:
    eng::Ref<UIDialog> DlgTarget;      // the nearest dialog above when not set
    eng::Ref<eng::Button> CloseButton; // the button on this object when not set

    void CloseButtonDialog();

    void Awake() override;
};
