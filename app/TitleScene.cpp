// The title screen the window opens on until the game's own scenes take over: the reef
// background, the logo in the player's language, the shark at rest, bubbles and lobby music.
#include "app/TitleScene.h"

#include "data/ResourceUtils.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/device/Device.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace app {
namespace {
using namespace eng;

// Returns the image so that the caller can adjust it further, as the tint of the ring and the
// raycast setting of the background do.
Image* Picture(const char* name, Transform* parent, const char* path, Vector2 size, Vector2 at) {
    auto* o = SceneObject::Create(name, parent);
    auto* rect = o->AddComponent<RectTransform>();
    rect->sizeDelta = size;
    rect->anchoredPosition = at;
    auto* image = o->AddComponent<Image>();
    Dovr::ResourceUtils::ChangeSprite(image, path);
    return image;
}

void BuildTitle() {
    auto* camera = SceneObject::Create("Main Camera")->AddComponent<Camera>();
    camera->backgroundColor = Dovr::ResourceUtils::HexToRgbColor("#00305e");

    auto* canvasObject = SceneObject::Create("Canvas");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>();
    Transform* canvas = &canvasObject->transform();

    Image* bg = Picture("bg", canvas, "Ingame/bg_patten01", {720, 1280}, {});
    bg->raycastTarget = false;
    // Any language other than "ko" gets the default logo.
    bool korean = Device::Language() == "ko";
    Picture("logo", canvas, korean ? "title/title_logo_kr" : "title/title_logo", {560, 200},
            {0, 330});
    // Ring and shark share one position: the 96-wide shark leaves 52 on each side inside the
    // 200-wide ring.
    Picture("ring", canvas, "Ingame/ingame_circle01", {200, 200}, {0, -120})->color =
        Dovr::ResourceUtils::HexToRgbColor("#ffb600");
    Picture("shark", canvas, "Character/reefy_idle", {96, 96}, {0, -120});

    auto* bubbles = SceneObject::Create("bubbles", canvas);
    // 640 is half the background's height of 1280, which puts the source at its lower edge, and a
    // radius of 320 keeps it within the width of 720.
    bubbles->AddComponent<RectTransform>()->anchoredPosition = {0, -640};
    auto* ps = bubbles->AddComponent<ParticleSystem>();
    ps->loop = true;
    // With 6 new bubbles per unit of time, each living 5 to 7 units, about 30 to 42 are alive at
    // once.
    ps->rateOverTime = 6;
    ps->startLifetime = {5, 7};
    ps->startSpeed = {80, 140};
    ps->spread = 30;
    ps->shapeRadius = 320;
    ps->startSize = {10, 26};
    ps->startColor = {1, 1, 1, 0.5f};
    // Same white as the start but with no opacity, so a bubble has faded out by the end of its
    // life.
    ps->endColor = {1, 1, 1, 0};
    ps->texture = Resources::Load<Sprite>("Effect/Textures/bubble");

    auto* music = SceneObject::Create("music")->AddComponent<AudioSource>();
    music->clip = Resources::Load<AudioClip>("Sound/bgm_lobby3");
    music->loop = true;
    music->Play();
}
} // namespace

// Only stores the builder; no object exists until the scene is loaded, so this must run before
// kTitleScene is asked for by name.
void RegisterTitleScene() {
    World::RegisterScene(kTitleScene, BuildTitle);
}

} // namespace app
