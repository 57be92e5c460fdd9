/*
 * Keeps the scene's dialogs as a stack whose last live entry hears the keys. Make builds a dialog,
 * Push puts it on the stack and moves the others beneath, and TakeOff removes one and brings
 * forward whichever is then last. Creating and closing, or preparing, reopening and putting away,
 * are combinations of these three. `topDialog` is kept apart from the stack's order, since a
 * dialog can be pushed without becoming it. A scene change empties the stack and looks the
 * canvases up again.
 */
#include "ui/UIDialogManager.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/reactive/FrameStream.h"
#include "engine/resources/Templates.h"
#include "engine/scene/SceneObject.h"
#include "util/SceneLoader.h"

#include <algorithm>
#include <string>

namespace {
eng::Transform* TransformOf(const eng::Ref<eng::Canvas>& canvas) {
    return canvas ? &canvas->transform() : nullptr;
}

void MoveUnder(UIDialog& dialog, eng::Transform* parent) {
    dialog.transform().SetParent(parent);
    dialog.transform().SetLocalPosition({});
}
} // namespace

void UIDialogManager::Init() {
    // Fires now, and whenever a scene change is asked for: the dialogs of the old scene are
    // forgotten without being closed.
    SceneLoader::TargetSceneName()
        .Subscribe([this](const std::string&) { ForgetDialogsAndFindCanvases(); })
        .AddTo(gameObject());
    eng::EveryUpdate(gameObject())
        .Subscribe([this](const eng::Unit&) { HandKeysToTheTopDialog(); })
        .AddTo(gameObject());
}

void UIDialogManager::HandKeysToTheTopDialog() {
    constexpr eng::Key kOthers[] = {eng::Key::Left, eng::Key::Right, eng::Key::Space,
                                    eng::Key::Enter};
    const bool back = eng::Input::GetBackKeyDown();
    const bool other = std::ranges::any_of(kOthers, eng::Input::GetKeyDown);
    if (!back && !other) return;
    // Held as a Ref because a handler may destroy the dialog. If Space and Enter go down in the
    // same frame and Space closes it, Enter is dropped and does not reach the dialog beneath.
    eng::Ref<UIDialog> top(GetLastDialog());
    if (!top || !top->HearsKeys()) return;
    if (back) top->DoBackButton();
    for (eng::Key key : kOthers) {
        // The back press may have closed it or opened another above it.
        if (!top || !top->HearsKeys() || GetLastDialog() != top.get()) return;
        if (eng::Input::GetKeyDown(key)) top->OnKeyDown(key);
    }
}

// A canvas awaiting destruction can still be found, so it is skipped; otherwise new dialogs could
// be parented to a canvas about to vanish. Of several with the same name, the first found is used.
void UIDialogManager::ForgetDialogsAndFindCanvases() {
    topDialog.reset();
    dialogs.clear();
    MainCanvas.reset();
    TopCanvas.reset();
    for (eng::Canvas* canvas : eng::SceneObject::FindObjectsOfType<eng::Canvas>(true)) {
        if (canvas->gameObject().IsDestroyPending()) continue;
        const std::string& name = canvas->gameObject().name();
        if (name == "Canvas" && !MainCanvas) MainCanvas = canvas;
        if (name == "TopCanvas" && !TopCanvas) TopCanvas = canvas;
    }
}

// Leaves the stack alone; its callers decide whether the dialog is pushed. Null means there was no
// template, no object or no dialog component on it.
UIDialog* UIDialogManager::Make(std::string_view resourcePath) {
    if (!eng::Templates::Exists(resourcePath)) {
        eng::Log::Error("dialog prefab none : " + std::string(resourcePath));
        return nullptr;
    }
    eng::SceneObject* object = eng::SceneObject::Instantiate(resourcePath, TransformOf(TopCanvas));
    if (!object) return nullptr;
    auto* dialog = object->GetComponent<UIDialog>();
    if (!dialog) {
        // Left in place it would sit on the top canvas, shown and owned by no one.
        eng::Log::Error("dialog prefab without a dialog : " + std::string(resourcePath));
        eng::SceneObject::Destroy(object);
    }
    return dialog;
}

UIDialog* UIDialogManager::CreateDialog(std::string_view resourcePath) {
    UIDialog* dialog = Make(resourcePath);
    if (!dialog) return nullptr;
    Push(*dialog);
    // The backdrop becomes the first child so that it lies behind the dialog's own content. It is
    // added before the dialog's Start, which looks for it by name.
    if (!dialog->IsHideBeforeDialoges && !dialog->IsHaveCustomBackButton) {
        if (auto* backdrop =
                eng::SceneObject::Instantiate("DialogPrefab/bg_backBtn", &dialog->transform())) {
            backdrop->SetName("bg_backBtn(Clone)");
            backdrop->transform().SetAsFirstSibling();
        }
    }
    return dialog;
}

// Adds no backdrop, unlike CreateDialog.
UIDialog* UIDialogManager::PrepareDialog(std::string_view resourcePath) {
    UIDialog* dialog = Make(resourcePath);
    // Deactivated before its first update: its Start waits for the first opening.
    if (dialog) dialog->gameObject().SetActive(false);
    return dialog;
}

// An open dialog is taken off first so that it never stands on the stack twice: with A below B,
// reopening A leaves B alone and then puts A above it.
void UIDialogManager::ReopenDialog(UIDialog& dialog, bool becomesTop) {
    if (IsOpen(&dialog)) TakeOff(&dialog, true);
    MoveUnder(dialog, TransformOf(TopCanvas));
    dialog.StartAgain();
    dialog.gameObject().SetActive(true);
    Push(dialog);
    if (becomesTop) topDialog = &dialog;
}

// The check matters: TakeOff would mark even a dialog that is not on the stack as closed, and
// would make the last one top.
void UIDialogManager::PutAwayDialog(UIDialog* dialog) {
    if (IsOpen(dialog)) TakeOff(dialog, true);
}

bool UIDialogManager::IsOpen(const UIDialog* dialog) const {
    return dialog && std::ranges::any_of(
                         dialogs, [&](const eng::Ref<UIDialog>& d) { return d.get() == dialog; });
}

void UIDialogManager::Push(UIDialog& dialog) {
    dialog.transform().SetAsLastSibling();
    // Dead entries go first, because the loop below dereferences every entry without a check.
    std::erase_if(dialogs, [](const eng::Ref<UIDialog>& d) { return !d; });
    // Only the dialog directly beneath is hidden or shown here; those further down keep their
    // active state. This has to run before the new dialog is added, or it would find itself as the
    // previous one.
    if (UIDialog* previous = GetLastDialog()) {
        previous->gameObject().SetActive(!dialog.IsHideBeforeDialoges);
        previous->_DialogState.SetValue(UIDialog::DialogState::OnUnder);
    }
    for (auto& below : dialogs)
        MoveUnder(*below, TransformOf(MainCanvas));
    dialogs.emplace_back(&dialog);
    dialog._DialogState.SetValue(UIDialog::DialogState::OnTop);
}

void UIDialogManager::CloseDialog(UIDialog* dlgTarget) {
    TakeOff(dlgTarget, false);
}

// With an empty stack, as after a scene change, this returns before marking or destroying
// anything.
void UIDialogManager::TakeOff(UIDialog* dialog, bool keep) {
    if (!dialog) return;
    if (dialogs.empty()) return;
    dialog->_DialogState.SetValue(UIDialog::DialogState::OnClosed);
    // Wherever it stands: the top is the last dialog, unless one was pushed without becoming
    // top, and then removing the last one would strand it.
    std::erase_if(dialogs, [&](const eng::Ref<UIDialog>& d) { return !d || d.get() == dialog; });
    if (keep) {
        dialog->gameObject().SetActive(false);
    } else {
        eng::SceneObject::Destroy(&dialog->gameObject());
    }

    // The dialog now last may have been hidden by the one removed, so it is activated and moved
    // back to the top canvas. When one from the middle goes, say B out of A, B, C, the last is
    // still C and keeps its place.
    UIDialog* last = GetLastDialog();
    if (!last) {
        topDialog.reset();
        return;
    }
    last->gameObject().SetActive(true);
    last->_DialogState.SetValue(UIDialog::DialogState::OnTop);
    topDialog = last;
    MoveUnder(*last, TransformOf(TopCanvas));
}

// Skips entries whose dialog was destroyed without being taken off, so the result may lie below
// the vector's last slot.
UIDialog* UIDialogManager::GetLastDialog() const {
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it) {
        if (*it) return it->get();
    }
    return nullptr;
}

// Covers the last dialog as well; order and `_DialogState` stay as they were.
void UIDialogManager::EnableOrDisableBeforeDialogs(bool isEnable) {
    for (auto& dialog : dialogs) {
        if (dialog) dialog->gameObject().SetActive(isEnable);
    }
}

void UIDialogManager::SetOverlayCanvas(OverlayCanvas* canvas) {
    _overlayCanvas = canvas;
}
