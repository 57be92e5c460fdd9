#pragma once

#include <SDL_ttf.h>
#include <string>

namespace eng::sdl {

// The game's font, NanumSquareRound regular and bold, from $REEFDASH_FONT_DIR or Debian's
// fonts-nanum folder. Needs no window, so headless runs measure texts with it too. One per
// process, main thread only.
class SdlFonts {
public:
    static SdlFonts& Instance();
    ~SdlFonts();
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    // The font set to `pixelSize`; null when the font files are missing (logged once).
    TTF_Font* At(int pixelSize, bool bold);
    bool available() const { return _regular.font != nullptr; }

private:
    SdlFonts();
    struct Face {
        std::string bytes; // the file, which SDL_ttf reads from memory
        TTF_Font* font = nullptr;
        int size = 0;
    };
    bool Open(Face& face, const std::string& file);

    Face _regular, _bold;
    bool _ttf = false;
};

// Text measuring for the UI layout through the game font (see eng::TextMetrics).
void InstallTextMetrics();

} // namespace eng::sdl
