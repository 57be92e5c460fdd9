#include "engine/render/DrawList.h"

#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"

#include <algorithm>

namespace eng {
namespace {
bool Visible(const SceneObject& o) {
    return o.activeInHierarchy() && !o.IsDestroyPending();
}

Affine2 LocalAffine(const Transform& t) {
    Vector3 s = t.localScale();
    return Affine2::Local(t.localPosition().xy(), t.localRotation(), {s.x, s.y});
}

// World units -> canvas units, through the main camera.
Affine2 CameraAffine() {
    const Camera* camera = Camera::main();
    if (!camera) return {};
    auto screen = [&](Vector2 p) { return camera->WorldToScreenPoint(p).xy(); };
    return Affine2::FromPoints(screen({0, 0}), screen({1, 0}), screen({0, 1}));
}

template <class T> const T* Enabled(const SceneObject& o) {
    const T* c = o.GetComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

void AddItems(const SceneObject& o, const Affine2& toCanvas, const Affine2& parentToCanvas,
              std::vector<DrawItem>& out) {
    using Kind = DrawItem::Kind;
    const auto* rt = o.GetComponent<RectTransform>();
    if (const auto* image = Enabled<Image>(o)) {
        if (rt) {
            out.push_back({Kind::Image, image, toCanvas, rt->rect()});
        } else if (image->sprite && image->sprite->pixelsPerUnit > 0) {
            float w = image->sprite->width / image->sprite->pixelsPerUnit;
            float h = image->sprite->height / image->sprite->pixelsPerUnit;
            out.push_back({Kind::Image, image, toCanvas, {-w / 2, -h / 2, w, h}});
        }
    }
    if (const auto* text = Enabled<Text>(o))
        out.push_back({Kind::Text, text, toCanvas, rt ? rt->rect() : Rect{}});
    if (const auto* particles = Enabled<ParticleSystem>(o);
        particles && !particles->particles().empty())
        out.push_back({Kind::Particles, particles, parentToCanvas, {}});
    if (const auto* video = Enabled<VideoPlayer>(o)) {
        if (rt) {
            out.push_back({Kind::Video, video, toCanvas, rt->rect()});
        } else {
            out.push_back(
                {Kind::Video, video, {}, {0, 0, Camera::kCanvasWidth, Camera::kCanvasHeight}});
        }
    }
}

// Depth-first from `o`, which maps to canvas units by `toCanvas`; stops at other canvases.
void Walk(const SceneObject& o, const Affine2& toCanvas, const Affine2& parentToCanvas,
          std::vector<DrawItem>& out) {
    AddItems(o, toCanvas, parentToCanvas, out);
    for (const auto& child : o.children()) {
        if (!Visible(*child) || child->GetComponent<Canvas>()) continue;
        Walk(*child, toCanvas * LocalAffine(child->transform()), toCanvas, out);
    }
}

struct CanvasRoot {
    const Canvas* canvas;
    Affine2 toCanvas, parentToCanvas;
    std::size_t order; // in the hierarchy, which breaks ties of sortingOrder
};

// Finds the canvases in hierarchy order and adds the items of the objects under none of
// them, through `camera`. `toWorld` maps `o`'s local units to world units.
void Survey(const SceneObject& o, const Affine2& toWorld, const Affine2& parentToWorld,
            bool underCanvas, const Affine2& camera, std::vector<CanvasRoot>& canvases,
            std::vector<DrawItem>& out) {
    if (const auto* canvas = o.GetComponent<Canvas>()) {
        if (!canvas->enabled()) return;
        canvases.push_back({canvas, toWorld, parentToWorld, canvases.size()});
        underCanvas = true;
    }
    if (!underCanvas) AddItems(o, camera * toWorld, camera * parentToWorld, out);
    for (const auto& child : o.children()) {
        if (Visible(*child))
            Survey(*child, toWorld * LocalAffine(child->transform()), toWorld, underCanvas, camera,
                   canvases, out);
    }
}
} // namespace

void CollectDrawItems(const World& world, std::vector<DrawItem>& out) {
    out.clear();
    Affine2 camera = CameraAffine();
    // Kept from frame to frame, and sorted in place by a sort that needs no buffer: a frame
    // allocates nothing here once the scene's canvases have been seen.
    static std::vector<CanvasRoot> canvases;
    canvases.clear();
    for (const auto* roots : {&world.sceneRoots(), &world.persistentRoots()}) {
        for (const auto& root : *roots) {
            if (Visible(*root))
                Survey(*root, LocalAffine(root->transform()), {}, false, camera, canvases, out);
        }
    }
    std::sort(canvases.begin(), canvases.end(), [](const auto& a, const auto& b) {
        return a.canvas->sortingOrder != b.canvas->sortingOrder
                   ? a.canvas->sortingOrder < b.canvas->sortingOrder
                   : a.order < b.order;
    });
    for (const auto& root : canvases)
        Walk(root.canvas->gameObject(), root.toCanvas, root.parentToCanvas, out);
}

} // namespace eng
