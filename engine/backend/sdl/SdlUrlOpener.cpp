/*
 * Passes a link to SDL and turns its zero result into true.
 */
#include "engine/backend/sdl/SdlUrlOpener.h"

#include "engine/core/Log.h"

#include <SDL.h>
#include <string>

namespace eng::sdl {

bool OpenUrl(std::string_view url) {
    // Copied because a string_view need not end in the null that SDL reads up to.
    if (SDL_OpenURL(std::string(url).c_str()) == 0) return true;
    Log::Warning(std::string("Device: cannot open the link (") + SDL_GetError() + ")");
    return false;
}

} // namespace eng::sdl
