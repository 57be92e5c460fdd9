/*
 * Keeps one shared spinner panel and counts its users: Show makes the panel if needed and adds
 * one, Hide takes one off.
 */
#include "ui/LoadingPanel.h"

#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "ui/UIDialogManager.h"

namespace {
// A panel closed by someone else this frame is going; it no longer counts as shown.
bool Going(const eng::Ref<LoadingPanel>& panel) {
    return !panel || panel->gameObject().IsDestroyPending();
}
} // namespace

void LoadingPanel::Show() {
    if (Going(sPanel)) {
        auto* panel = UIDialogManager::instance()->CreateDialog<LoadingPanel>();
        if (!panel) return;
        sPanel = panel;
    }
    ++sPanel->_stackCount;
}

void LoadingPanel::Hide() {
    if (Going(sPanel)) return;
    // After two calls of Show, the first Hide leaves 1 and the panel stays; the second reaches 0
    // and closes it.
    if (--sPanel->_stackCount != 0) return;
    UIDialogManager::instance()->CloseDialog(sPanel.get());
    // Forgotten at once, so the next Show makes a new panel with its own count from 0.
    sPanel.reset();
}

void LoadingPanel::Update() {
    if (!Procceed) return;
    eng::Transform& spinner = Procceed->transform();
    spinner.SetLocalRotation(spinner.localRotation() +
                             ROTATION_SPEED * eng::Time::unscaledDeltaTime());
}
