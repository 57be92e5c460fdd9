#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace eng {

class RectTransform;

// Fits its object's rectangle to the device's safe area (the part of the screen clear of
// notches and rounded corners) by setting its anchors, each layout pass. The device values
// are in canvas units; on a desktop the safe area is the whole reference canvas.
class SafeArea : public Component {
public:
    SafeArea() : Component(FrameHooks::Unused) {}
    static Rect DeviceSafeArea();
    static Vector2 DeviceScreenSize();
    // Set by a platform that has a safe area (and by tests); Reset restores the desktop's.
    static void SetDevice(Rect safeArea, Vector2 screenSize);
    static void ResetDevice();

    // Anchors `rect` to `safeArea` as fractions of `screen`; does nothing (false) when the
    // screen has no size.
    static bool Fit(RectTransform& rect, Rect safeArea, Vector2 screen);

private:
    friend class UiLayout;
    void Apply();
};

} // namespace eng
