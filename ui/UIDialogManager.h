#pragma once

#include "engine/ui/Canvas.h"
#include "ui/UIDialog.h"
#include "util/SingletonComponent.h"
#include "util/TypeName.h"

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

class OverlayCanvas;

// The per-scene dialog stack: new dialogs go under "TopCanvas", those beneath move to
// "Canvas". Each key press goes to the last dialog on the stack and to no other, even when
// that one closes on it: the dialog beneath hears the next press.
class UIDialogManager : public SingletonComponent<UIDialogManager> {
public:
    std::vector<eng::Ref<UIDialog>> dialogs; // bottom first
    eng::Ref<UIDialog> topDialog;
    eng::Ref<eng::Canvas> MainCanvas, TopCanvas;

    // A new dialog of class T from "DialogPrefab/<T>" (or `path`, prefixed with "DialogPrefab/"
    // when it lacks it), made the top dialog; null when it cannot be made.
    template <class T> T* CreateDialog(std::string path = "") {
        if (path.empty()) path = "DialogPrefab/" + util::ShortTypeName<T>();
        if (path.find("DialogPrefab") == std::string::npos) path = "DialogPrefab/" + path;
        UIDialog* dialog = CreateDialog(path);
        T* typed = dynamic_cast<T*>(dialog);
        if (typed) topDialog = typed;
        return typed;
    }
    UIDialog* CreateDialog(std::string_view resourcePath);
    void CloseDialog(UIDialog* dlgTarget);
    // A dialog shown again and again (an overlay of the run) is made once and kept: made off
    // the stack and inactive, put on top by Reopen, where it runs Start again (its Start sets
    // it up as new), and taken off by PutAway, which closes it as CloseDialog does but keeps
    // its object, inactive. Null when it cannot be made. `becomesTop` as the two CreateDialogs
    // differ: the typed one makes its dialog GetTopDialog(), which the autoplay pilot waits
    // on; an overlay the run goes on under (the hurry warning) is pushed without.
    UIDialog* PrepareDialog(std::string_view resourcePath);
    void ReopenDialog(UIDialog& dialog, bool becomesTop = true);
    void PutAwayDialog(UIDialog* dialog);
    bool IsOpen(const UIDialog* dialog) const;
    bool IsTopDialog(const UIDialog* dlgTarget) const { return topDialog.get() == dlgTarget; }
    UIDialog* GetTopDialog() const { return topDialog.get(); }
    UIDialog* GetLastDialog() const;
    // The first dialog on the stack, from the bottom, whose class is T itself (not one
    // derived from it).
    template <class T> T* Find() const {
        for (auto& d : dialogs) {
            if (!d) continue;
            const UIDialog& dialog = *d; // typeid of a plain reference: no call in its operand
            if (typeid(dialog) == typeid(T)) return static_cast<T*>(d.get());
        }
        return nullptr;
    }
    // From the top down, closes dialogs until one carries a T; that one is returned.
    template <class T> T* MoveToDialogWithClose() {
        while (UIDialog* last = GetLastDialog()) {
            if (auto* t = last->gameObject().template GetComponent<T>()) return t;
            CloseDialog(last);
        }
        return nullptr;
    }
    void EnableOrDisableBeforeDialogs(bool isEnable);

    OverlayCanvas* overlayCanvas() const { return _overlayCanvas.get(); }
    void SetOverlayCanvas(OverlayCanvas* canvas);

    void Init() override;

private:
    UIDialog* Make(std::string_view resourcePath);
    void Push(UIDialog& dialog);
    void TakeOff(UIDialog* dialog, bool keep);
    void ForgetDialogsAndFindCanvases();
    void HandKeysToTheTopDialog();
    eng::Ref<OverlayCanvas> _overlayCanvas;
};

// Registers itself as the manager's overlay canvas when created.
class OverlayCanvas : public eng::Component {
public:
    void Awake() override { UIDialogManager::instance()->SetOverlayCanvas(this); }
};
