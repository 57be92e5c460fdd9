#pragma once

#include <SDL.h>

namespace eng::sdl {

// Vibration through a rumbling game controller, else any haptic device; nothing when the
// machine has neither. Devices are looked for at each call, so one plugged in later works.
// Needs SDL's game-controller and haptic subsystems.
class SdlVibrator {
public:
    SdlVibrator() = default;
    ~SdlVibrator();
    SdlVibrator(const SdlVibrator&) = delete;
    SdlVibrator& operator=(const SdlVibrator&) = delete;

    void Vibrate();

private:
    bool OpenController();
    bool OpenHaptic();

    SDL_GameController* _controller = nullptr;
    SDL_Haptic* _haptic = nullptr;
};

} // namespace eng::sdl
