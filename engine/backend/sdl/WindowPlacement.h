#pragma once

#include <SDL.h>

namespace eng::sdl {

// Where the window was last, kept in the stored preferences (PlayerPrefs, the data folder's):
// its size and position while it was a plain window, and whether it was fullscreen. Fullscreen
// is the desktop's own mode, so no display ever changes mode for the game. Written as the
// window moves and toggles, made durable when the preferences are next saved (at the latest
// when the program closes them); nothing is written while no store is open.
inline constexpr int kMinWindowWidth = 180, kMinWindowHeight = 320; // the canvas still reads

// The last windowed placement kept, when it is at least the minimum size and its middle still
// lies on a display that is connected (shrunk to fit that display's usable area); else
// `fallback`.
SDL_Rect OpeningPlacement(SDL_Rect fallback);
bool OpensFullscreen();
// Either fullscreen mode, the desktop's or a display mode of its own.
bool IsFullscreen(SDL_Window* window);
// Keeps the window's placement unless it is fullscreen, maximised or minimised: the placement
// to come back to is the plain window's.
void RememberPlacement(SDL_Window* window);
// Between a window and fullscreen, remembered; when SDL refuses, logged and nothing changes.
void ToggleFullscreen(SDL_Window* window);

} // namespace eng::sdl
