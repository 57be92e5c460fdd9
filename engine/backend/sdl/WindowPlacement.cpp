/*
 * Carries the window's rectangle and fullscreen choice from one run to the next as integer
 * preferences. RememberPlacement and ToggleFullscreen write them; OpeningPlacement and
 * OpensFullscreen read them back. OpeningPlacement checks the rectangle against the displays
 * connected now before using it.
 */
#include "engine/backend/sdl/WindowPlacement.h"

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"

#include <algorithm>
#include <string>

namespace eng::sdl {
namespace {
constexpr const char* kX = "window.x";
constexpr const char* kY = "window.y";
constexpr const char* kWidth = "window.width";
constexpr const char* kHeight = "window.height";
constexpr const char* kFullscreen = "window.fullscreen";
} // namespace

bool IsFullscreen(SDL_Window* window) {
    // SDL_WINDOW_FULLSCREEN_DESKTOP includes the SDL_WINDOW_FULLSCREEN bit, so one test finds both
    // modes.
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

SDL_Rect OpeningPlacement(SDL_Rect fallback) {
    // The width stands for all four values, since RememberPlacement writes them together.
    if (!PlayerPrefs::HasKey(kWidth)) return fallback;
    const SDL_Rect kept{PlayerPrefs::GetInt(kX), PlayerPrefs::GetInt(kY),
                        PlayerPrefs::GetInt(kWidth), PlayerPrefs::GetInt(kHeight)};
    if (kept.w < kMinWindowWidth || kept.h < kMinWindowHeight) return fallback;
    // Widened before halving: a stored corner far out must not overflow.
    const SDL_Point middle{static_cast<int>((static_cast<long long>(kept.x) * 2 + kept.w) / 2),
                           static_cast<int>((static_cast<long long>(kept.y) * 2 + kept.h) / 2)};
    // The first display holding the middle wins. With x = -100 and w = 300 the middle is (-200 +
    // 300) / 2 = 50, so a window partly off the left edge of a display starting at 0 still counts
    // as on it.
    for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
        SDL_Rect bounds{}, usable{};
        if (SDL_GetDisplayBounds(display, &bounds) != 0 || !SDL_PointInRect(&middle, &bounds))
            continue;
        if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = bounds;
        // A display that has become smaller than the window keeps it whole, down to the minimum.
        SDL_Rect placed = kept;
        // The inner max keeps the upper bound from falling below the lower one, as std::clamp
        // requires. A width of 1200 on a usable 1000 becomes 1000; on a usable 100 it becomes 180.
        // The corner stays as stored.
        placed.w = std::clamp(kept.w, kMinWindowWidth, std::max(usable.w, kMinWindowWidth));
        placed.h = std::clamp(kept.h, kMinWindowHeight, std::max(usable.h, kMinWindowHeight));
        return placed;
    }
    return fallback;
}

bool OpensFullscreen() {
    return PlayerPrefs::GetInt(kFullscreen) != 0;
}

void RememberPlacement(SDL_Window* window) {
    constexpr Uint32 kNotPlain =
        SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED;
    if (!PlayerPrefs::IsOpen() || (SDL_GetWindowFlags(window) & kNotPlain)) return;
    SDL_Rect r{};
    SDL_GetWindowPosition(window, &r.x, &r.y);
    SDL_GetWindowSize(window, &r.w, &r.h);
    PlayerPrefs::SetInt(kX, r.x);
    PlayerPrefs::SetInt(kY, r.y);
    PlayerPrefs::SetInt(kWidth, r.w);
    PlayerPrefs::SetInt(kHeight, r.h);
}

void ToggleFullscreen(SDL_Window* window) {
    const bool full = !IsFullscreen(window);
    if (SDL_SetWindowFullscreen(window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("The window cannot switch fullscreen: ") + SDL_GetError());
        return;
    }
    if (PlayerPrefs::IsOpen()) PlayerPrefs::SetInt(kFullscreen, full ? 1 : 0);
}

} // namespace eng::sdl
