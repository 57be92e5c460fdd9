/*
 * Keeps the configured font files in memory, opens them at the pixel sizes asked for, and measures
 * texts with them for the UI layout. Instance() reloads when the configuration's generation has
 * changed, so the installed measurer fetches the fonts through it at each call and holds none. The
 * open fonts read from the byte strings, so Close must come before those strings change. An empty
 * byte string is how a face that could not be loaded is marked.
 */
#include "engine/backend/sdl/SdlFonts.h"

#include "engine/backend/sdl/FontLookup.h"
#include "engine/core/Log.h"
#include "engine/render/TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace eng::sdl {
namespace {
constexpr int kOpenSize = 32;
constexpr int kLargestSize = 1024; // pixels; larger asks are mistakes, not texts
// Sizes with a font of their own: a screen's texts use a handful, and each font holds the
// glyphs it has rendered.
constexpr std::size_t kOpenSizes = 16;

// The stream does not copy the bytes, so the string must stay unchanged for as long as the font is
// open.
TTF_Font* Open(const std::string& bytes, int pixelSize) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands the stream to SDL_ttf, which closes it along with the font.
    return rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
}
} // namespace

SdlFonts& SdlFonts::Instance() {
    static SdlFonts fonts;
    // The generation is recorded before loading, so fonts that fail to load are not tried and
    // logged again at each call.
    if (!fonts._generation || *fonts._generation != ConfigurationGeneration()) {
        fonts._generation = ConfigurationGeneration();
        fonts.Load(Configuration().fonts);
    }
    return fonts;
}

SdlFonts::SdlFonts() {
    _ttf = TTF_Init() == 0;
    if (!_ttf) Log::Error(std::string("Text: cannot start SDL_ttf: ") + TTF_GetError());
}

SdlFonts::~SdlFonts() {
    // Fonts have to be closed while SDL_ttf is still running.
    Close();
    if (_ttf) TTF_Quit();
}

void SdlFonts::Load(const EngineConfig::Fonts& fonts) {
    Close();
    if (!_ttf) return;
    if (fonts.regular.empty() && fonts.families.empty() && fonts.coverage.empty()) {
        // A program that names no font draws no text (a build tool); not an error.
        Log::Debug("Text: no font is configured (EngineConfig::fonts); texts are not drawn");
        return;
    }
    const FontFiles files = FindFontFiles(fonts);
    if (files.regular.empty() || !Read(_regular, files.regular)) {
        const std::string tried = files.regular.empty() ? files.tried : files.regular.string();
        Log::Error("Text: the font is missing (" + tried + "); texts are not drawn");
        return;
    }
    if (!files.bold.empty() && !Read(_bold, files.bold))
        Log::Warning("Text: no bold font in " + files.bold.parent_path().string() +
                     "; bold texts use the regular one");
}

// Keeps the file only when SDL_ttf can open it, so that a broken file is reported once here
// and not at every size.
bool SdlFonts::Read(std::string& bytes, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream read;
    read << in.rdbuf();
    bytes = std::move(read).str();
    if (TTF_Font* font = Open(bytes, kOpenSize)) {
        TTF_CloseFont(font);
        return true;
    }
    Log::Error("Text: cannot read " + file.string() + ": " + TTF_GetError());
    // Emptied so that At falls back to the regular face for a broken bold file and returns null
    // for a broken regular one.
    bytes.clear();
    return false;
}

void SdlFonts::Close() {
    for (const Sized& sized : _open)
        TTF_CloseFont(sized.font);
    _open.clear();
    _regular.clear();
    _bold.clear();
}

TTF_Font* SdlFonts::At(int pixelSize, bool bold) {
    // Settled before the search, so that without a bold file both kinds of text share one open
    // font per size.
    bold = bold && !_bold.empty();
    if (_regular.empty() || pixelSize < 1 || pixelSize > kLargestSize) return nullptr;
    ++_uses;
    auto it = std::find_if(_open.begin(), _open.end(),
                           [&](const Sized& s) { return s.size == pixelSize && s.bold == bold; });
    if (it == _open.end()) {
        TTF_Font* font = Open(bold ? _bold : _regular, pixelSize);
        if (!font) return nullptr;
        // The new font is already open here, so a failed open costs no cached one. With 16 sizes
        // held, a 17th takes the slot with the smallest lastUsed.
        if (_open.size() >= kOpenSizes) {
            it = std::min_element(_open.begin(), _open.end(), [](const Sized& a, const Sized& b) {
                return a.lastUsed < b.lastUsed;
            });
            TTF_CloseFont(it->font);
            *it = {font, pixelSize, bold};
        } else {
            it = _open.insert(_open.end(), {font, pixelSize, bold});
        }
    }
    it->lastUsed = _uses;
    return it->font;
}

void InstallTextMetrics() {
    if (!SdlFonts::Instance().available()) return; // the estimate stays
    TextMetrics::SetMeasurer(
        [](std::string_view text, float fontSize, bool bold, float wrapWidth) -> Vector2 {
            int px = static_cast<int>(std::lround(fontSize));
            TTF_Font* font = SdlFonts::Instance().At(px, bold);
            // A font size below 0.5 rounds to 0 pixels and gets no font, which also keeps the
            // division by px below from dividing by zero.
            if (!font) return {0, 0};
            std::string s(text);
            int w = 0, h = 0;
            bool oneLine = s.find('\n') == std::string::npos;
            // A single line that fits is measured without rendering it. Its height is the line
            // skip, not the height of the glyphs.
            if (oneLine && TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0 &&
                (wrapWidth <= 0 || static_cast<float>(w) <= wrapWidth)) {
                h = TTF_FontLineSkip(font);
            } else {
                // Laid out as the renderer lays it out.
                Uint32 wrap = wrapWidth > 0 ? static_cast<Uint32>(std::lround(wrapWidth)) : 0;
                SDL_Surface* laid =
                    TTF_RenderUTF8_Solid_Wrapped(font, s.c_str(), {255, 255, 255, 255}, wrap);
                w = laid ? laid->w : 0;
                h = laid ? laid->h : 0;
                SDL_FreeSurface(laid);
            }
            // Undoes the rounding to whole pixels: size 27.6 is measured at 28, then scaled by
            // 27.6 / 28.
            float toUnits = fontSize / static_cast<float>(px);
            return {static_cast<float>(w) * toUnits, static_cast<float>(h) * toUnits};
        });
}

} // namespace eng::sdl
