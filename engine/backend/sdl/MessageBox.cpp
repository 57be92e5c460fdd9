/*
 * Puts a fatal message before the player in a modal SDL box, but only when the configured output
 * is the window.
 */
#include "engine/backend/sdl/MessageBox.h"

#include "engine/app/EngineConfig.h"

#include <SDL.h>

namespace eng {

bool ShowErrorBox(const std::string& message) {
    const EngineConfig& config = Configuration();
    if (config.output != EngineConfig::Output::Window) return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, config.windowTitle.c_str(),
                                    message.c_str(), nullptr) == 0;
}

} // namespace eng
