#pragma once

#include "engine/render/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"

#include <SDL.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng::sdl {

struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

// Pictures made into textures of one renderer. SVGs are rasterised at the size they are
// drawn, rounded up to a few sizes per octave so that a scale animation makes only a handful;
// PNGs are decoded once. What has not been drawn for a while is let go.
class SpriteTextures {
public:
    explicit SpriteTextures(SDL_Renderer* renderer) : _renderer(renderer) {}
    // The texture for `sprite` drawn `pixelSize` pixels across its longer side; null when it
    // cannot be made (logged once per sprite).
    SDL_Texture* Get(const std::shared_ptr<Sprite>& sprite, float pixelSize, long frame);
    void Sweep(long frame);

private:
    struct Variant {
        int side = 0; // rasterised size of the longer side; 0 for size-independent pictures
        TexturePtr texture;
        long lastUsed = 0;
    };
    struct Entry {
        std::weak_ptr<Sprite> owner;
        bool failed = false;
        std::vector<Variant> variants;
    };
    TexturePtr Make(const Sprite& sprite, int side);

    SDL_Renderer* _renderer;
    std::unordered_map<const Sprite*, Entry> _entries;
};

// One texture per drawn text, in white (the colour is applied when drawing), remade when
// what it shows changes.
class TextTextures {
public:
    explicit TextTextures(SDL_Renderer* renderer) : _renderer(renderer) {}
    struct Laid {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
    };
    // `wrapPixels` 0: lines break at '\n' only. Lines of a wrapped block align as `align`.
    Laid Get(const Text& owner, int pixelSize, int wrapPixels, int align, long frame);
    void Sweep(long frame);

private:
    struct Entry {
        std::string text;
        int pixelSize = 0, wrapPixels = 0, align = 0;
        bool bold = false;
        bool made = false;
        Laid laid;
        TexturePtr texture;
        long lastUsed = 0;
    };
    SDL_Renderer* _renderer;
    std::unordered_map<const Text*, Entry> _entries;
};

// The current frame of each video player, uploaded when its version moves.
class VideoTextures {
public:
    explicit VideoTextures(SDL_Renderer* renderer) : _renderer(renderer) {}
    SDL_Texture* Get(const VideoPlayer& player, long frame);
    void Sweep(long frame);

private:
    struct Entry {
        TexturePtr texture;
        int width = 0, height = 0;
        unsigned long version = 0;
        long lastUsed = 0;
    };
    SDL_Renderer* _renderer;
    std::unordered_map<const VideoPlayer*, Entry> _entries;
};

} // namespace eng::sdl
