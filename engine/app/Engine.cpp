#include "engine/app/Engine.h"

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SpriteLoader.h"
#include "engine/ui/UiLayout.h"

namespace eng {

Engine::Engine(std::unique_ptr<Backend> backend)
    : _backend(backend ? std::move(backend) : std::make_unique<HeadlessBackend>()) {
    Input::Reset();
    RegisterSpriteLoader(); // pictures load the same way with or without a window
}

Engine::~Engine() {
    _world.Shutdown();
    Input::Reset();
}

void Engine::Frame() {
    _backend->PollInput();
    Http::Poll();
    PlayerPrefs::Poll(); // a commit's full disk reaches OutOfSpace() the frame after it ends
    float delta = _backend->NextFrameDelta();
    _world.BeginFrame(delta, _backend->RealtimeNow());
    Input::BeginFrame();
    _world.RunFixedSteps();
    _world.RunUpdate();
    Http::Poll(); // an answer that came in during the updates reaches its routine this frame
    _world.RunRoutines();
    _world.RunLateUpdate();
    // Rectangles are placed after every update has moved things and before anything is
    // drawn or hit-tested in the next frame, headless too.
    UiLayout::Apply(_world);
    _backend->Render(_world);
    _world.RunGui();
    _world.RunEndOfFrame();
    _world.FinishFrame();
}

long Engine::Run(long maxFrames) {
    long frames = 0;
    while ((maxFrames < 0 || frames < maxFrames) && !Device::QuitRequested() &&
           !_backend->CloseRequested()) {
        Frame();
        ++frames;
    }
    return frames;
}

} // namespace eng
