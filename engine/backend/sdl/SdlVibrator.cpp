/*
 * Plays one fixed-length buzz on the first device able to rumble, trying game controllers before
 * haptic devices. An opened handle is kept for later calls and closed by the destructor.
 */
#include "engine/backend/sdl/SdlVibrator.h"

namespace eng::sdl {
namespace {
constexpr Uint32 kMilliseconds = 400; // about what a phone's default buzz lasts
}

SdlVibrator::~SdlVibrator() {
    if (_controller) SDL_GameControllerClose(_controller);
    if (_haptic) SDL_HapticClose(_haptic);
}

bool SdlVibrator::OpenController() {
    if (_controller && SDL_GameControllerGetAttached(_controller)) return true;
    // A kept controller that was unplugged is closed and forgotten here, and the search starts
    // over.
    if (_controller) SDL_GameControllerClose(_controller);
    _controller = nullptr;
    for (int i = 0; i < SDL_NumJoysticks() && !_controller; ++i) {
        if (!SDL_IsGameController(i)) continue;
        _controller = SDL_GameControllerOpen(i);
        // A controller without rumble is closed and nulled, so the loop moves on to the next
        // joystick.
        if (_controller && !SDL_GameControllerHasRumble(_controller)) {
            SDL_GameControllerClose(_controller);
            _controller = nullptr;
        }
    }
    return _controller != nullptr;
}

bool SdlVibrator::OpenHaptic() {
    if (_haptic) return true;
    for (int i = 0; i < SDL_NumHaptics() && !_haptic; ++i) {
        _haptic = SDL_HapticOpen(i);
        if (_haptic && SDL_HapticRumbleInit(_haptic) != 0) {
            SDL_HapticClose(_haptic);
            _haptic = nullptr;
        }
    }
    return _haptic != nullptr;
}

void SdlVibrator::Vibrate() {
    if (OpenController()) {
        // 0xC000 of 0xFFFF is about 0.75, the strength given to the haptic device below.
        SDL_GameControllerRumble(_controller, 0xC000, 0xC000, kMilliseconds);
    } else if (OpenHaptic()) {
        SDL_HapticRumblePlay(_haptic, 0.75f, kMilliseconds);
    }
}

} // namespace eng::sdl
