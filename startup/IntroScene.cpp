/*
 * Builds a canvas with a video player, plays the intro clip on it and then moves to the next
 * scene. Start launches StartMovie, which assigns the clip and waits on MoviePlay; the scene
 * change follows however that wait ends.
 */
#include "startup/IntroScene.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoPlayer.h"

#include <memory>
#include <string>

namespace {
constexpr std::string_view kNextScene = "PlayScene";

void Build() {
    auto* canvas = eng::SceneObject::Create("Canvas");
    canvas->AddComponent<eng::Canvas>();
    // Without a rectangle the player fills the whole canvas.
    auto* player = eng::SceneObject::Create("IntroVideo", &canvas->transform())
                       ->AddComponent<eng::VideoPlayer>();
    player->playOnAwake = false; // MoviePlay starts it
    eng::SceneObject::Create("IntroScene")->AddComponent<IntroScene>()->_introVideo = player;
}
} // namespace

void IntroScene::Register() {
    eng::World::RegisterScene(std::string(Name), Build);
}

void IntroScene::Start() {
    // Kept disabled until MoviePlay enables it, after the clip has been assigned.
    if (_introVideo) _introVideo->SetEnabled(false);
    StartRoutine(StartMovie());
}

eng::Routine IntroScene::StartMovie() {
    if (_introVideo) {
        if (auto clip = eng::Resources::Load<eng::VideoClip>(ClipPath)) _introVideo->clip = clip;
    }
    // With no player this returns at once, so the next scene is still loaded.
    co_await MoviePlay(_introVideo.get());
    eng::World::Current().LoadScene(kNextScene);
}

eng::Routine IntroScene::MoviePlay(eng::VideoPlayer* targetMovie) {
    if (!targetMovie) co_return;
    targetMovie->SetEnabled(true);
    targetMovie->Play();
    // Shared between the coroutine and the handler, so the flag stays valid for whichever of them
    // lasts longer.
    auto finished = std::make_shared<bool>(false);
    eng::Subscription ended = targetMovie->loopPointReached.Subscribe(
        [finished](eng::VideoPlayer&) { *finished = true; });
    // Counted like the player's own clock, so a slow machine does not cut the clip short.
    float played = 0;
    while (!*finished) {
        // The clip lasts 90 / 30 = 3 seconds, so with the margin of 2 the wait gives up once more
        // than 5 seconds have been counted.
        if (played > kClipSeconds + kEndMargin) {
            eng::Log::Warning("####> The intro clip did not end in time; going on");
            break;
        }
        co_await eng::NextFrame{};
        played += eng::Time::unscaledDeltaTime();
    }
    // Reached after a normal end and after a time-out alike, so the handler does not stay
    // subscribed past the wait.
    ended.Dispose();
}
