/*
 * Runs the game in an SDL window: opens it, turns SDL's events into engine input, paces the frames
 * and draws them. Create sets up video, window, renderer and drawer in that order; when a required
 * step fails it logs and returns null, and Impl's destructor undoes what was reached. PollInput
 * drains the event queue through Impl::Handle, which passes pointers, keys and focus to Input.
 * Pointer positions are mapped back through the drawer's letterbox, so they match what Render
 * drew. NextFrameDelta either sleeps or leaves the waiting to vsync, as ChoosePacing decided.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include "engine/app/EngineConfig.h"
#include "engine/app/LaunchClock.h"
#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/backend/sdl/SdlServices.h"
#include "engine/backend/sdl/SdlTextures.h"
#include "engine/backend/sdl/SdlVibrator.h"
#include "engine/backend/sdl/WindowPlacement.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteLoader.h"
#include "engine/resources/Resources.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

namespace eng {
namespace {
// Fingers are numbered from the next id up, so a touch is not mistaken for the mouse.
constexpr int kMousePointer = 0;
constexpr Uint32 kVideo = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
// Started apart from video, because the game can run without them.
constexpr Uint32 kDevices = SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC;
constexpr int kIconSide = 64; // the size desktops ask of a window icon most

void ReportNoWindow(const char* why) {
    Log::Error(std::string("Cannot open a window (") + why +
               "): is there a display? Without one, run with --headless (no picture) or "
               "--screenshot FILE (draws offscreen into a PNG file).");
}

// SDL falls back to video drivers that show nothing; unless asked for by name, a window there
// is no window.
bool Invisible(const char* driver) {
    // A null driver name becomes an empty one, which counts as visible; an empty hint counts as no
    // driver asked for.
    std::string_view name = driver ? driver : "";
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return (name == "offscreen" || name == "dummy") && (!asked || !*asked);
}

// The largest portrait window of the canvas's shape that fits the desktop, no larger than
// the canvas itself.
void FitDesktop(int& width, int& height) {
    // The canvas's own size stands in when SDL cannot tell the desktop's.
    SDL_Rect usable{0, 0, static_cast<int>(Camera::kCanvasWidth),
                    static_cast<int>(Camera::kCanvasHeight)};
    SDL_GetDisplayUsableBounds(0, &usable);
    // For a 720 x 1280 canvas on a usable 1920 x 1040, the height decides: 0.92 * 1040 / 1280 =
    // 0.7475, which gives a window of 538 x 956. The leading 1 stops a large desktop from
    // enlarging it.
    float fit = std::min({1.0f, 0.95f * usable.w / Camera::kCanvasWidth,
                          0.92f * usable.h / Camera::kCanvasHeight}); // room for the frame
    width = std::max(1, static_cast<int>(Camera::kCanvasWidth * fit));
    height = std::max(1, static_cast<int>(Camera::kCanvasHeight * fit));
}

void SetIcon(SDL_Window* window) {
    const std::string& path = Configuration().windowIcon;
    if (path.empty()) return;
    auto picture = Resources::TryLoad<Sprite>(path);
    sdl::SurfacePtr pixels =
        picture ? sdl::SpriteTextures::Rasterise(*picture, kIconSide) : nullptr;
    if (!pixels) {
        Log::Warning("The window icon \"" + path + "\" cannot be read; the window has none");
        return;
    }
    // SDL makes its own copy of the icon, so `pixels` may be freed on return.
    SDL_SetWindowIcon(window, pixels.get());
}

// F11, or Alt with either Enter key: the Enter that toggles is no Enter for the game.
bool TogglesFullscreen(const SDL_Keysym& key) {
    const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    return key.sym == SDLK_F11 || (enter && (key.mod & KMOD_ALT));
}
} // namespace

struct SdlBackend::Impl {
    // What the destructor has to quit; 0 until video has started.
    Uint32 subsystems = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<sdl::SdlRenderer> drawer;
    // Shared with the callback given to Device, which holds its own reference.
    std::shared_ptr<sdl::SdlVibrator> vibrator;
    bool closed = false;
    bool drawn = false; // a frame has been
    // `canVsync` is what the renderer offers; `vsyncPaces` is whether it does the waiting now, in
    // place of the sleep in NextFrameDelta.
    bool canVsync = false, vsyncPaces = false;
    // The target rate the pacing was last chosen for; 0 makes the first frame choose.
    int pacedRate = 0;
    // Starts when Impl is made, so the first frame's delta includes the rest of the window's
    // set-up.
    Uint64 last = SDL_GetPerformanceCounter();
    double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    // SDL's finger ids mapped to our pointer ids, for the fingers now down.
    std::map<SDL_FingerID, int> fingers;
    int nextFinger = kMousePointer + 1;
    bool hasFocus = true, minimised = false; // a window that never hears of focus keeps it

    // Device's callback is withdrawn first because it shares the vibrator; the rest goes in the
    // reverse of the order it was made. Each step checks for null, since Create can give up at
    // several points.
    ~Impl() {
        if (vibrator) Device::SetVibrator(nullptr);
        vibrator.reset();
        drawer.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) sdl::RememberPlacement(window); // not every desktop tells of each move
        if (window) SDL_DestroyWindow(window);
        if (subsystems) SDL_QuitSubSystem(subsystems);
    }

    // Window points (mouse) or 0..1 of the window (touch) -> canvas units.
    Vector2 FromWindow(float x, float y, bool normalised) const {
        // On a high-DPI display the window's points and the renderer's pixels differ. With 360
        // points over 720 pixels, a mouse at 100 lands on pixel 200, and a touch at 0.25 on pixel
        // 180.
        int w = 1, h = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(window, &w, &h);
        SDL_GetRendererOutputSize(renderer, &pw, &ph);
        float sx = normalised ? static_cast<float>(pw) : static_cast<float>(pw) / std::max(w, 1);
        float sy = normalised ? static_cast<float>(ph) : static_cast<float>(ph) / std::max(h, 1);
        return drawer->CurrentLetterbox().PixelToCanvas({x * sx, y * sy});
    }

    void Pointer(PointerEvent::Phase phase, int id, Vector2 at) {
        Input::PushPointer({phase, id, at});
    }

    void Touch(const SDL_TouchFingerEvent& e) {
        if (e.touchId == SDL_MOUSE_TOUCHID) return; // a mouse, already reported as one
        Vector2 at = FromWindow(e.x, e.y, true);
        if (e.type == SDL_FINGERDOWN) {
            // A finger gets a new id each time it goes down, even when SDL uses its own id again.
            fingers[e.fingerId] = nextFinger++;
            Pointer(PointerEvent::Phase::Down, fingers[e.fingerId], at);
            return;
        }
        auto it = fingers.find(e.fingerId);
        // A move or lift of a finger whose press was not seen is dropped.
        if (it == fingers.end()) return;
        bool up = e.type == SDL_FINGERUP;
        Pointer(up ? PointerEvent::Phase::Up : PointerEvent::Phase::Move, it->second, at);
        if (up) fingers.erase(it);
    }

    static void PushKey(SDL_Keycode code) {
        switch (code) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Input::PushKey(Key::Back);
        case SDLK_LEFT:
            return Input::PushKey(Key::Left);
        case SDLK_RIGHT:
            return Input::PushKey(Key::Right);
        case SDLK_SPACE:
            return Input::PushKey(Key::Space);
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Input::PushKey(Key::Enter);
        default:
            return;
        }
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            closed = true;
            break;
        case SDL_KEYDOWN:
            // A held key counts once; otherwise holding F11 would keep switching fullscreen on and
            // off.
            if (e.key.repeat) break;
            if (TogglesFullscreen(e.key.keysym)) {
                sdl::ToggleFullscreen(window);
            } else {
                PushKey(e.key.keysym.sym);
            }
            break;
        case SDL_WINDOWEVENT:
            WindowChanged(e.window.event);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Mouse events that SDL makes out of touches are skipped, because Touch reports those
            // fingers.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            Pointer(
                e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Phase::Down : PointerEvent::Phase::Up,
                kMousePointer,
                FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y), false));
            break;
        case SDL_MOUSEMOTION:
            // The mouse moves a pointer only while the left button is held, as a finger does only
            // while it is down.
            if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
            Pointer(
                PointerEvent::Phase::Move, kMousePointer,
                FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), false));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            Touch(e.tfinger);
            break;
        default:
            break;
        }
    }

    // Focus and minimising arrive as separate events, so both are remembered and pushed as one
    // answer. Moves and resizes return early and push no focus.
    void WindowChanged(Uint8 event) {
        switch (event) {
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            return sdl::RememberPlacement(window);
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            hasFocus = event == SDL_WINDOWEVENT_FOCUS_GAINED;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            minimised = event == SDL_WINDOWEVENT_MINIMIZED;
            break;
        default:
            return;
        }
        // A window restored without focus still counts as unfocused.
        Input::PushFocus(hasFocus && !minimised);
    }

    // Vsync paces the frames only when the display runs at the target rate.
    void ChoosePacing() {
        int rate = Time::targetFrameRate();
        // Called before each frame, but the display is asked only when the target rate has
        // changed.
        if (rate == pacedRate) return;
        pacedRate = rate;
        SDL_DisplayMode mode{};
        int display = SDL_GetWindowDisplayIndex(window);
        // One hertz of slack lets a display reporting 59 pace a target of 60; one at 144 does not
        // match, and a rate of 0 means unknown.
        bool matches = SDL_GetCurrentDisplayMode(std::max(display, 0), &mode) == 0 &&
                       mode.refresh_rate > 0 && std::abs(mode.refresh_rate - rate) <= 1;
        // Without a match vsync is switched off, so that it does not add its wait to the sleep.
        vsyncPaces = canVsync && SDL_RenderSetVSync(renderer, matches ? 1 : 0) == 0 && matches;
    }

    double Seconds(Uint64 from, Uint64 to) const {
        // The counters are unsigned, so `from` must not be later than `to`.
        return static_cast<double>(to - from) / frequency;
    }
};

std::unique_ptr<SdlBackend> SdlBackend::Create(const std::function<void()>& awaitPrefs) {
    // With both conversions off, one press does not arrive as a touch and a mouse click at once.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Android's back button then arrives as SDLK_AC_BACK, which PushKey turns into Key::Back.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // SDL reads this when a texture is created, so it is set before the drawer exists.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    auto impl = std::make_unique<Impl>();
    // The display's and the devices' set-up read nothing of the game's and log nothing, so
    // the preferences may be opened on another thread meanwhile.
    const bool video = SDL_InitSubSystem(kVideo) == 0;
    const bool devices = video && SDL_InitSubSystem(kDevices) == 0;
    // Comes ahead of the check for video, so that even a failure is logged only after the wait.
    if (awaitPrefs) awaitPrefs();
    if (!video) {
        ReportNoWindow(SDL_GetError());
        return nullptr;
    }
    // Recorded before the next early return, so that Impl's destructor quits what was started.
    impl->subsystems = kVideo | (devices ? kDevices : 0);
    NoteLaunchStage("video");
    if (Invisible(SDL_GetCurrentVideoDriver())) {
        ReportNoWindow("only SDL's invisible video drivers are available");
        return nullptr;
    }

    SDL_Rect fitted{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0};
    FitDesktop(fitted.w, fitted.h);
    const SDL_Rect at = sdl::OpeningPlacement(fitted);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (sdl::OpensFullscreen()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window =
        SDL_CreateWindow(Configuration().windowTitle.c_str(), at.x, at.y, at.w, at.h, flags);
    if (!impl->window) {
        ReportNoWindow(SDL_GetError());
        return nullptr;
    }
    SDL_SetWindowMinimumSize(impl->window, sdl::kMinWindowWidth, sdl::kMinWindowHeight);
    NoteLaunchStage("window");
    // A stated preference for software and a failed accelerated renderer both lead to the software
    // one below.
    impl->renderer = sdl::PreferSoftwareRenderer()
                         ? nullptr
                         : SDL_CreateRenderer(impl->window, -1,
                                              SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!impl->renderer)
        impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        ReportNoWindow(SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(impl->renderer, &info);
    // Taken from what the renderer reports, since vsync may be asked for and not granted.
    impl->canVsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Log::Debug(std::string("Window: drawing with the ") + info.name + " renderer");
    NoteLaunchStage("renderer");

    impl->drawer = std::make_unique<sdl::SdlRenderer>(impl->renderer);
    RegisterSpriteLoader(); // the first pictures are under way before the fonts' set-up
    for (const std::string& path : Configuration().firstPictures) {
        if (auto picture = Resources::TryLoad<Sprite>(path))
            impl->drawer->PrepareNow(picture, {Camera::kCanvasWidth, Camera::kCanvasHeight});
    }
    if (impl->subsystems & kDevices) {
        impl->vibrator = std::make_shared<sdl::SdlVibrator>();
        Device::SetVibrator([v = impl->vibrator] { v->Vibrate(); });
    }
    InstallSdlServices();
    NoteLaunchStage("fonts");
    SetIcon(impl->window); // a picture, so once the services load them
    NoteLaunchStage("icon");
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
SdlBackend::~SdlBackend() = default;

void SdlBackend::PollInput() {
    SDL_Event e;
    while (SDL_PollEvent(&e))
        _impl->Handle(e);
}

float SdlBackend::NextFrameDelta() {
    Impl& s = *_impl;
    // Comes first because it sets `pacedRate`, which the division below needs.
    s.ChoosePacing();
    if (!s.vsyncPaces) {
        double wait = 1.0 / s.pacedRate - s.Seconds(s.last, SDL_GetPerformanceCounter());
        // At 60 frames a second with 5 ms used, 11.67 ms remain and the delay is cut to 11, so
        // rounding does not lengthen the wait. A remainder of a millisecond or less is not slept.
        if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
    // Read after the wait, so the delta covers it; keeping the same reading as `last` loses no
    // time between frames.
    Uint64 now = SDL_GetPerformanceCounter();
    float delta = static_cast<float>(s.Seconds(s.last, now));
    s.last = now;
    return delta;
}

double SdlBackend::RealtimeNow() const {
    return SecondsSinceLaunch(); // the window and the first scene take time from the start too
}

void SdlBackend::Render(World& world) {
    // exchange returns the old value, so `first` is true for one frame only.
    const bool first = !std::exchange(_impl->drawn, true);
    if (first) NoteLaunchStage("first draw");
    _impl->drawer->Draw(world);
    SDL_RenderPresent(_impl->renderer);
    if (first) NoteLaunchStage("first frame drawn");
}

bool SdlBackend::CloseRequested() const {
    // Set while PollInput handles a quit event; the window stays open until this backend is
    // destroyed.
    return _impl->closed;
}

std::string SdlBackend::title() const {
    return SDL_GetWindowTitle(_impl->window);
}

bool SdlBackend::fullscreen() const {
    return sdl::IsFullscreen(_impl->window);
}

} // namespace eng
