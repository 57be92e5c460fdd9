#include "engine/backend/sdl/SdlFonts.h"

#include "engine/core/Log.h"
#include "engine/render/TextMetrics.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace eng::sdl {
namespace {
constexpr int kOpenSize = 32;
constexpr int kLargestSize = 1024; // pixels; larger asks are mistakes, not texts

std::string Tried(const EngineConfig::Fonts& fonts) {
    std::string files;
    for (const auto& folder : fonts.folders)
        files += (files.empty() ? "" : ", ") + (folder / fonts.regular).string();
    return fonts.installHint.empty() ? files : files + "; " + fonts.installHint;
}
} // namespace

SdlFonts& SdlFonts::Instance() {
    static SdlFonts fonts;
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
    Close();
    if (_ttf) TTF_Quit();
}

void SdlFonts::Load(const EngineConfig::Fonts& fonts) {
    Close();
    if (!_ttf) return;
    if (fonts.regular.empty() || fonts.folders.empty()) {
        // A program that names no font draws no text (a build tool); not an error.
        Log::Debug("Text: no font is configured (EngineConfig::fonts); texts are not drawn");
        return;
    }
    for (const auto& folder : fonts.folders) {
        if (!Open(_regular, folder / fonts.regular)) continue;
        if (!fonts.bold.empty() && !Open(_bold, folder / fonts.bold))
            Log::Warning("Text: no bold font in " + folder.string() +
                         "; bold texts use the regular one");
        return;
    }
    Log::Error("Text: the font is missing (" + Tried(fonts) + "); texts are not drawn");
}

bool SdlFonts::Open(Face& face, const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    face.bytes = std::move(bytes).str();
    SDL_RWops* rw = SDL_RWFromConstMem(face.bytes.data(), static_cast<int>(face.bytes.size()));
    face.font = rw ? TTF_OpenFontRW(rw, 1, kOpenSize) : nullptr;
    if (!face.font) {
        Log::Error("Text: cannot read " + file.string() + ": " + TTF_GetError());
        face = Face{};
        return false;
    }
    face.size = kOpenSize;
    return true;
}

void SdlFonts::Close() {
    for (Face* face : {&_regular, &_bold}) {
        if (face->font) TTF_CloseFont(face->font);
        *face = Face{};
    }
}

TTF_Font* SdlFonts::At(int pixelSize, bool bold) {
    Face& face = bold && _bold.font ? _bold : _regular;
    if (!face.font || pixelSize < 1 || pixelSize > kLargestSize) return nullptr;
    if (face.size != pixelSize && TTF_SetFontSize(face.font, pixelSize) == 0) face.size = pixelSize;
    return face.size == pixelSize ? face.font : nullptr;
}

void InstallTextMetrics() {
    if (!SdlFonts::Instance().available()) return; // the estimate stays
    TextMetrics::SetMeasurer(
        [](std::string_view text, float fontSize, bool bold, float wrapWidth) -> Vector2 {
            int px = static_cast<int>(std::lround(fontSize));
            TTF_Font* font = SdlFonts::Instance().At(px, bold);
            if (!font) return {0, 0};
            std::string s(text);
            int w = 0, h = 0;
            bool oneLine = s.find('\n') == std::string::npos;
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
            float toUnits = fontSize / static_cast<float>(px);
            return {static_cast<float>(w) * toUnits, static_cast<float>(h) * toUnits};
        });
}

} // namespace eng::sdl
