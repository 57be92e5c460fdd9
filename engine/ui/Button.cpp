#include "engine/ui/Button.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"

namespace eng {

void Button::OnDisable() {
    Release();
}

void Button::OnPointerDown(const PointerEvent& e) {
    if (!interactable) return;
    if (!_pressed) { // a second finger on a pressed button changes nothing in its look
        _pressed = true;
        _tinted = targetGraphic ? targetGraphic : Ref<Image>(gameObject().GetComponent<Image>());
        if (_tinted) {
            _restoreColor = _tinted->color;
            _tinted->color = {_restoreColor.r * pressedColor.r, _restoreColor.g * pressedColor.g,
                              _restoreColor.b * pressedColor.b, _restoreColor.a * pressedColor.a};
        }
    }
    onPointerDown.Invoke(e);
}

void Button::OnPointerUp(const PointerEvent&) {
    _clickArmed = _pressed;
    Release();
}

// Input sends the click right after the release, when the pointer is still over the button.
void Button::OnPointerClick(const PointerEvent&) {
    bool armed = _clickArmed;
    _clickArmed = false;
    if (armed && interactable) onClick.Invoke();
}

void Button::Release() {
    _pressed = false;
    if (_tinted) _tinted->color = _restoreColor;
    _tinted.reset();
}

} // namespace eng
