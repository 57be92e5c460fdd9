#pragma once

#include "engine/core/Object.h"
#include "engine/reactive/Signal.h"
#include "engine/ui/UiPointerTarget.h"

namespace eng {

class Image;

// A pressable rectangle. onPointerDown fires when a pointer goes down on it, onClick when that
// pointer is released over it. A button that is not interactable fires nothing and shows no
// press, but still catches the pointer, so what lies under it is not pressed either. While
// pressed, the target image is drawn in its colour times pressedColor; its own colour is put
// back on release.
//
//     button->onClick.Subscribe([this] { OnBtnRetry(); }).AddTo(gameObject());
class Button : public UiPointerTarget {
public:
    bool interactable = true;
    // The image tinted while pressed; the image on the button's own object when not set.
    Ref<Image> targetGraphic;
    Color pressedColor = {0.78f, 0.78f, 0.78f, 1};

    Signal<> onClick;
    Signal<const PointerEvent&> onPointerDown;

    bool pressed() const { return _pressed; }

    void OnDisable() override;
    void OnPointerDown(const PointerEvent& e) override;
    void OnPointerUp(const PointerEvent& e) override;
    void OnPointerClick(const PointerEvent& e) override;

private:
    void Release();

    bool _pressed = false;
    bool _clickArmed = false; // the release that precedes a click ended a press
    Ref<Image> _tinted;
    Color _restoreColor;
};

} // namespace eng
