/*
 * Keeps one device safe area and screen size for the whole program and turns them into anchor
 * fractions. Apply reads the pair afresh each time, so a change made through SetDevice or
 * ResetDevice reaches a rectangle at its next Apply.
 */
#include "engine/ui/SafeArea.h"

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace eng {
namespace {
constexpr Vector2 kDesktopScreen = {Camera::kCanvasWidth, Camera::kCanvasHeight};

struct DeviceArea {
    Rect safe{0, 0, kDesktopScreen.x, kDesktopScreen.y};
    Vector2 screen = kDesktopScreen;
};
DeviceArea& Device() {
    static DeviceArea area;
    return area;
}
} // namespace

Rect SafeArea::DeviceSafeArea() {
    return Device().safe;
}
Vector2 SafeArea::DeviceScreenSize() {
    return Device().screen;
}
void SafeArea::SetDevice(Rect safeArea, Vector2 screenSize) {
    Device() = {safeArea, screenSize};
}
void SafeArea::ResetDevice() {
    Device() = {};
}

bool SafeArea::Fit(RectTransform& rect, Rect safe, Vector2 screen) {
    if (screen.x <= 0 || screen.y <= 0) return false;
    // A safe area from y 40, 1200 high, on a screen 1280 high gives 0.03125 and 0.96875.
    rect.anchorMin = {safe.x / screen.x, safe.y / screen.y};
    rect.anchorMax = {(safe.x + safe.width) / screen.x, (safe.y + safe.height) / screen.y};
    return true;
}

void SafeArea::Apply() {
    if (auto* rect = gameObject().GetComponent<RectTransform>())
        Fit(*rect, DeviceSafeArea(), DeviceScreenSize());
}

} // namespace eng
