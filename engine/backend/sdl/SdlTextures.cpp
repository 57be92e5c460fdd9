#include "engine/backend/sdl/SdlTextures.h"

#include "engine/backend/sdl/SdlFonts.h"
#include "engine/core/Log.h"

#include <SDL_image.h>
#include <algorithm>
#include <cmath>

namespace eng::sdl {
namespace {
constexpr long kKeepFrames = 120;
constexpr int kLargestSide = 4096;

// Up to 16 sizes per octave, at least 4 pixels apart: drawn at most 1/16 below its raster.
int RasterSide(float pixelSize) {
    float size = pixelSize > 1 ? std::min(pixelSize, static_cast<float>(kLargestSide)) : 1;
    int wanted = static_cast<int>(std::ceil(size));
    int octave = 1;
    while (octave * 2 <= wanted)
        octave *= 2;
    int step = std::max(4, octave / 16);
    return std::min(kLargestSide, (wanted + step - 1) / step * step);
}

TexturePtr FromSurface(SDL_Renderer* renderer, SDL_Surface* surface) {
    if (!surface) return nullptr;
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer, surface));
    SDL_FreeSurface(surface);
    if (texture) SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    return texture;
}

std::string Describe(const Sprite& sprite) {
    return sprite.path().empty() ? std::string("a picture") : "\"" + sprite.path() + "\"";
}
} // namespace

TexturePtr SpriteTextures::Make(const Sprite& sprite, int side) {
    const std::string& bytes = *sprite.source;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    if (sprite.format == Sprite::Format::Png) return FromSurface(_renderer, IMG_Load_RW(rw, 1));
    float longer = std::max(sprite.width, sprite.height);
    int w = std::max(1, static_cast<int>(std::lround(side * sprite.width / longer)));
    int h = std::max(1, static_cast<int>(std::lround(side * sprite.height / longer)));
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, w, h);
    SDL_RWclose(rw);
    return FromSurface(_renderer, surface);
}

SDL_Texture* SpriteTextures::Get(const std::shared_ptr<Sprite>& sprite, float pixelSize,
                                 long frame) {
    if (!sprite || !sprite->source) return nullptr;
    Entry& e = _entries[sprite.get()];
    if (e.owner.lock() != sprite) {
        e = Entry{};
        e.owner = sprite;
    }
    if (e.failed) return nullptr;
    int side = sprite->format == Sprite::Format::Svg ? RasterSide(pixelSize) : 0;
    auto it = std::find_if(e.variants.begin(), e.variants.end(),
                           [&](const Variant& v) { return v.side == side; });
    if (it == e.variants.end()) {
        TexturePtr texture = Make(*sprite, side);
        if (!texture) {
            Log::Error("Picture: cannot draw " + Describe(*sprite) + ": " + SDL_GetError());
            e.failed = true;
            e.variants.clear();
            return nullptr;
        }
        e.variants.push_back({side, std::move(texture), frame});
        it = std::prev(e.variants.end());
    }
    it->lastUsed = frame;
    return it->texture.get();
}

void SpriteTextures::Sweep(long frame) {
    for (auto it = _entries.begin(); it != _entries.end();) {
        auto& variants = it->second.variants;
        std::erase_if(variants, [&](const Variant& v) { return v.lastUsed + kKeepFrames < frame; });
        bool keep = !it->second.owner.expired() && (it->second.failed || !variants.empty());
        it = keep ? std::next(it) : _entries.erase(it);
    }
}

TextTextures::Laid TextTextures::Get(const Text& owner, int pixelSize, int wrapPixels, int align,
                                     long frame) {
    Entry& e = _entries[&owner];
    e.lastUsed = frame;
    if (e.made && e.text == owner.text && e.pixelSize == pixelSize && e.wrapPixels == wrapPixels &&
        e.align == align && e.bold == owner.bold)
        return e.laid;

    e.made = true;
    e.text = owner.text;
    e.pixelSize = pixelSize;
    e.wrapPixels = wrapPixels;
    e.align = align;
    e.bold = owner.bold;
    e.texture.reset();
    e.laid = {};
    TTF_Font* font = SdlFonts::Instance().At(pixelSize, owner.bold);
    if (!font || owner.text.empty()) return e.laid;
    TTF_SetFontWrappedAlign(font, align);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
        font, owner.text.c_str(), {255, 255, 255, 255}, static_cast<Uint32>(wrapPixels));
    if (!surface) return e.laid; // nothing visible, e.g. only spaces
    e.laid.width = surface->w;
    e.laid.height = surface->h;
    e.texture = FromSurface(_renderer, surface);
    e.laid.texture = e.texture.get();
    return e.laid;
}

void TextTextures::Sweep(long frame) {
    std::erase_if(_entries,
                  [&](const auto& kv) { return kv.second.lastUsed + kKeepFrames < frame; });
}

SDL_Texture* VideoTextures::Get(const VideoPlayer& player, long frame) {
    int w = player.width(), h = player.height();
    const auto& rgba = player.frameRGBA();
    if (w <= 0 || h <= 0 || rgba.size() != static_cast<std::size_t>(w) * h * 4) return nullptr;
    Entry& e = _entries[&player];
    e.lastUsed = frame;
    if (!e.texture || e.width != w || e.height != h) {
        e.texture.reset(SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STREAMING, w, h));
        if (!e.texture) return nullptr;
        SDL_SetTextureScaleMode(e.texture.get(), SDL_ScaleModeLinear);
        e.width = w;
        e.height = h;
        e.version = player.frameVersion() + 1; // forces the first upload
    }
    if (e.version != player.frameVersion() &&
        SDL_UpdateTexture(e.texture.get(), nullptr, rgba.data(), w * 4) == 0)
        e.version = player.frameVersion();
    return e.texture.get();
}

void VideoTextures::Sweep(long frame) {
    std::erase_if(_entries,
                  [&](const auto& kv) { return kv.second.lastUsed + kKeepFrames < frame; });
}

} // namespace eng::sdl
