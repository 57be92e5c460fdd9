/*
 * Forwards to the sprite loader and the SDL font code, keeping no state of its own.
 */
#include "engine/backend/sdl/SdlServices.h"

#include "engine/backend/sdl/SdlFonts.h"
#include "engine/render/SpriteLoader.h"

namespace eng {

void InstallSdlServices() {
    RegisterSpriteLoader();
    sdl::InstallTextMetrics();
}

bool GameFontAvailable() {
    return sdl::SdlFonts::Instance().available();
}

} // namespace eng
