#pragma once

#include "engine/app/EngineConfig.h"

#include <SDL_ttf.h>
#include <filesystem>
#include <optional>
#include <string>

namespace eng::sdl {

// The configured font (EngineConfig::fonts), regular and bold. Needs no window, so headless
// runs measure texts with it too. Opened on first use and again whenever the configuration
// names other fonts. One per process, main thread only.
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
    void Load(const EngineConfig::Fonts& fonts);
    bool Open(Face& face, const std::filesystem::path& file);
    void Close();

    Face _regular, _bold;
    std::optional<std::uint64_t> _generation; // of the configuration the faces come from
    bool _ttf = false;
};

// Text measuring for the UI layout through the configured font (see eng::TextMetrics).
void InstallTextMetrics();

} // namespace eng::sdl
