#pragma once

#include "engine/app/EngineConfig.h"

#include <SDL_ttf.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eng::sdl {

// The configured font (EngineConfig::fonts), regular and bold. Needs no window, so headless
// runs measure texts with it too. Opened on first use and again whenever the configuration
// names other fonts. One per process, main thread only.
//
// SDL_ttf forgets every glyph it has rendered when a font changes size, and the layout
// measures and the renderer draws at many sizes in turn: one font at one size would render
// each text's glyphs again from the outlines. So each size in use gets a font of its own, a
// few of them, the least recently used closed first.
class SdlFonts {
public:
    static SdlFonts& Instance();
    ~SdlFonts();
    SdlFonts(const SdlFonts&) = delete;
    SdlFonts& operator=(const SdlFonts&) = delete;

    // The font at `pixelSize`; null when the font files are missing (logged once). Valid until
    // the next call.
    TTF_Font* At(int pixelSize, bool bold);
    bool available() const { return !_regular.empty(); }

private:
    SdlFonts();
    struct Sized {
        TTF_Font* font = nullptr;
        int size = 0;
        bool bold = false;
        long lastUsed = 0;
    };
    void Load(const EngineConfig::Fonts& fonts);
    bool Read(std::string& bytes, const std::filesystem::path& file);
    void Close();

    std::string _regular, _bold; // the files, which SDL_ttf reads from memory
    std::vector<Sized> _open;
    long _uses = 0;
    std::optional<std::uint64_t> _generation; // of the configuration the faces come from
    bool _ttf = false;
};

// Text measuring for the UI layout through the configured font (see eng::TextMetrics).
void InstallTextMetrics();

} // namespace eng::sdl
