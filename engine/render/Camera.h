#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace eng {

// An orthographic camera looking down -z at the reference canvas. Screen points are pixels of
// the canvas (720 x 1280 units, origin bottom-left, y up); the viewport is 0..1 on both axes.
// The camera's world position is the centre of the view.
class Camera : public Component {
public:
    Camera() : Component(FrameHooks::Unused) {}
    Color backgroundColor = {0, 0, 0, 1};
    // Half the view height in world units: 640 shows the whole canvas at scale 1.
    float orthographicSize = 640;

    // The camera that draws the play field: the first enabled camera on an object tagged
    // "MainCamera" by name ("Main Camera"), else the first enabled camera. Null if none.
    static Camera* main();

    void Awake() override;
    void OnDestroy() override;

    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;

    static constexpr float kCanvasWidth = 720;
    static constexpr float kCanvasHeight = 1280;
};

} // namespace eng
