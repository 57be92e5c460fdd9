/*
 * Wires a button's click to the dialog manager; targets set beforehand are kept and Awake() looks
 * up the rest.
 */
#include "ui/OnBtnClose.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "ui/UIDialogManager.h"

void OnBtnClose::Awake() {
    if (!DlgTarget) DlgTarget = gameObject().GetComponentInParent<UIDialog>();
    if (!CloseButton) CloseButton = gameObject().GetComponent<eng::Button>();
    // Without a button nothing is subscribed.
    if (CloseButton)
        CloseButton->onClick.Subscribe([this] { CloseButtonDialog(); }).AddTo(gameObject());
}

void OnBtnClose::CloseButtonDialog() {
    UIDialogManager::instance()->CloseDialog(DlgTarget.get());
}
