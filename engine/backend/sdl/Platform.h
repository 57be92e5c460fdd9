#pragma once

#include "engine/app/Backend.h"

#include <functional>
#include <memory>

namespace eng {

class OffscreenBackend;

// The backend for the output the configuration names (EngineConfig::output), with what goes
// with it: pictures and text measuring on every output, so headless layouts match the
// window's; sound through SDL_mixer on the window; FFmpeg as the movie decoder everywhere;
// links opened through SDL (sdl::OpenUrl) everywhere.
struct Platform {
    std::unique_ptr<Backend> backend;    // null when the window cannot be opened (logged)
    OffscreenBackend* picture = nullptr; // the backend, for Output::Picture
};
// Call after eng::Configure() and before building the Engine on `backend`. `awaitPrefs`, when
// given, is called before anything reads the preferences, so that they may be opened on
// another thread while the display is set up.
Platform OpenPlatform(const std::function<void()>& awaitPrefs = {});
// Closes the sound device; after the Engine is gone, before SDL shuts down.
void ClosePlatform();

} // namespace eng
