#include "engine/render/Camera.h"

#include "engine/scene/SceneObject.h"

namespace eng {

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : SceneObject::FindObjectsOfType<Camera>()) {
        if (c->gameObject().name() == "Main Camera") return c;
        if (!first) first = c;
    }
    return first;
}

namespace {
float UnitsPerPixel(const Camera& c) {
    return c.orthographicSize > 0 ? c.orthographicSize * 2 / Camera::kCanvasHeight : 1;
}
} // namespace

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 centre = transform().position();
    float upp = UnitsPerPixel(*this);
    return {(world.x - centre.x) / upp + kCanvasWidth / 2,
            (world.y - centre.y) / upp + kCanvasHeight / 2, world.z - centre.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Vector3 centre = transform().position();
    float upp = UnitsPerPixel(*this);
    return {(screen.x - kCanvasWidth / 2) * upp + centre.x,
            (screen.y - kCanvasHeight / 2) * upp + centre.y, screen.z + centre.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    return {screen.x / kCanvasWidth, screen.y / kCanvasHeight, screen.z};
}

} // namespace eng
