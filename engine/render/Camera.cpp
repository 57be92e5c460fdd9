/*
 * Lists the cameras between Awake and OnDestroy for main() to choose from, and converts points
 * between world, screen and viewport. World and screen differ by a shift and one uniform scale;
 * the camera's rotation plays no part.
 */
#include "engine/render/Camera.h"

#include "engine/scene/SceneObject.h"

#include <vector>

namespace eng {

namespace {
// The cameras that exist, in creation order: asked for every frame, so kept at hand rather
// than searched for among every component.
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
} // namespace

void Camera::Awake() {
    Cameras().push_back(this);
}
void Camera::OnDestroy() {
    std::erase(Cameras(), this);
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Cameras()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->gameObject().name() == "Main Camera") return c;
        if (!first) first = c;
    }
    return first;
}

namespace {
// Size 640 gives 640 * 2 / 1280 = 1, size 320 gives 0.5. A size of zero or less gives 1, which
// keeps WorldToScreenPoint from dividing by zero.
float UnitsPerPixel(const Camera& c) {
    return c.orthographicSize > 0 ? c.orthographicSize * 2 / Camera::kCanvasHeight : 1;
}
} // namespace

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 centre = transform().position();
    float upp = UnitsPerPixel(*this);
    // With size 320 and centre x 100, world x 150 lands at 50 / 0.5 + 360 = 460.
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
