#include "engine/backend/sdl/ProgramFolder.h"

#include "engine/core/Log.h"

#include <SDL.h>

namespace eng {

std::filesystem::path ProgramFolder() {
    // Needs no SDL_Init; the string is ours to free.
    char* base = SDL_GetBasePath();
    if (!base) {
        Log::Error(std::string("Cannot tell the program's folder: ") + SDL_GetError());
        return {};
    }
    std::filesystem::path folder(base);
    SDL_free(base);
    return folder;
}

} // namespace eng
