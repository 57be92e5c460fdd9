/*
 * Lays out the intro's objects once and then animates them as a function of time alone. Pose works
 * out every moving value from the second it is given and carries nothing over from the call
 * before, so moments can be posed in any order. The constructor and Pose both pair _bubbles with
 * kBubbleStarts by index.
 */
#include "tools/intro/IntroFrames.h"

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <cmath>

namespace intro {
namespace {
using eng::Vector2;

constexpr eng::Color kSea{0x0a / 255.0f, 0x34 / 255.0f, 0x78 / 255.0f, 1};
constexpr eng::Color kDeep{0x00 / 255.0f, 0x1a / 255.0f, 0x38 / 255.0f, 0.1f};
constexpr int kDepthBands = 5; // stacked, they darken the sea towards the bottom

// Seconds of the clip: the logo's fade in, hold and fade out, then the title's fade and zoom.
constexpr float kLogoIn = 0.15f, kLogoShown = 0.65f, kLogoOut = 1.35f, kLogoGone = 1.85f;
// The title starts at the very moment the logo is gone, and its zoom goes on for 0.75 s after its
// fade is complete.
constexpr float kTitleIn = 1.85f, kTitleShown = 2.25f, kTitleSettled = 3.0f;
constexpr float kTitleZoom = 0.08f;
constexpr float kBubbleRise = 140; // canvas units per second

// Bubbles: start point and size, chosen by hand so the clip is the same on every build.
constexpr struct {
    // A negative y starts below the bottom edge: at 140 units per second the centre of the bubble
    // at -220 reaches 0 after about 1.57 s.
    Vector2 at;
    float size;
} kBubbleStarts[] = {{{110, 120}, 34}, {{600, 40}, 22},  {{210, -140}, 18},
                     {{520, 300}, 28}, {{330, -60}, 14}, {{650, -220}, 20}};

eng::Image* Picture(const char* name, eng::Transform& parent, Vector2 center, Vector2 size) {
    auto* o = eng::SceneObject::Create(name, &parent);
    auto* rect = o->AddComponent<eng::RectTransform>();
    // With both anchors on one point, sizeDelta is the whole size and positions count from the
    // lower-left corner.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->sizeDelta = size;
    rect->anchoredPosition = center;
    return o->AddComponent<eng::Image>();
}

// 0 before `from`, 1 after `to`, smooth between.
float Ramp(float t, float from, float to) {
    // `from` and `to` must differ, or this divides by zero. For 0.15 to 0.65, t = 0.275 gives x =
    // 0.25 and a result of 0.0625 * 2.5, about 0.156.
    float x = eng::math::Clamp01((t - from) / (to - from));
    return x * x * (3 - 2 * x);
}
} // namespace

IntroFrames::IntroFrames() {
    eng::SceneObject::Create("Main Camera")->AddComponent<eng::Camera>()->backgroundColor = kSea;
    auto* canvasObject = eng::SceneObject::Create("Canvas");
    canvasObject->AddComponent<eng::Canvas>();
    auto* root = eng::RectTransform::StretchOver(*canvasObject);
    eng::Transform& canvas = root->transform();

    // Each band starts at the bottom and is 128 units taller than the last, so the lowest 128
    // units lie under all five and the strip from 512 to 640 under just one.
    for (int i = 0; i < kDepthBands; ++i) {
        const float height = 640.0f * (i + 1) / kDepthBands;
        Picture("Depth", canvas, {360, height / 2}, {720, height})->color = kDeep;
    }
    auto bubble = eng::Resources::Load<eng::Sprite>("Effect/Textures/bubble");
    // The bound comes from _bubbles, so kBubbleStarts needs at least as many entries or it is read
    // past its end.
    for (std::size_t i = 0; i < std::size(_bubbles); ++i) {
        const auto& b = kBubbleStarts[i];
        auto* image = Picture("Bubble", canvas, b.at, {b.size, b.size});
        image->sprite = bubble;
        image->color.a = 0.6f;
        _bubbles[i] = &image->transform();
    }
    _logo = Picture("StudioLogo", canvas, {360, 680}, {520, 400});
    _logo->sprite = eng::Resources::Load<eng::Sprite>("Intro/studio_logo");
    _title = Picture("Title", canvas, {360, 640}, {720, 1280});
    _title->sprite = eng::Resources::Load<eng::Sprite>("Intro/title");
}

void IntroFrames::Pose(float t) {
    // The product is 1 from 0.65 to 1.35 s, when the first ramp is done and the second has not
    // begun.
    _logo->color.a = Ramp(t, kLogoIn, kLogoShown) * (1 - Ramp(t, kLogoOut, kLogoGone));
    _title->color.a = Ramp(t, kTitleIn, kTitleShown);
    float zoom = 1 + kTitleZoom * (1 - Ramp(t, kTitleIn, kTitleSettled));
    _title->transform().SetLocalScale({zoom, zoom, 1});
    // Adding i to the sine's argument puts neighbouring bubbles one radian apart, so they do not
    // sway in step.
    for (std::size_t i = 0; i < std::size(_bubbles); ++i) {
        const auto& b = kBubbleStarts[i];
        auto* rect = _bubbles[i]->gameObject().GetComponent<eng::RectTransform>();
        // A gentle sway on the way up.
        rect->anchoredPosition = {b.at.x + 10 * std::sin(t * 2.5f + static_cast<float>(i)),
                                  b.at.y + kBubbleRise * t};
    }
}

} // namespace intro
