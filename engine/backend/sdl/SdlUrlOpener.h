#pragma once

#include <string_view>

namespace eng::sdl {

// Device::OpenURL's launcher on the desktop (OpenPlatform installs it): SDL_OpenURL, which on
// Linux starts xdg-open with the address as its only argument, without a shell, in a process
// the game never waits on. Call it with an address Device::OpenURL has checked. Whether SDL
// started the handler; when not, logged.
bool OpenUrl(std::string_view url);

} // namespace eng::sdl
