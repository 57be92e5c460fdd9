#pragma once

#include "engine/render/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"

#include <SDL.h>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng::sdl {

struct TextureDeleter {
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Pictures made into textures of one renderer. SVGs are rasterised at the size they are
// drawn, rounded up to a few sizes per octave so that a scale animation makes only a handful;
// PNGs are decoded once. While anything holds a sprite (an object, a template's cached
// picture) the scene may show it again, so the size it was drawn at last stays: a dialog
// opened once more must not pay a full-screen rasterisation in that frame. Other sizes not
// drawn for a while are let go, and everything of a sprite nobody holds.
//
// The software renderer blends a tinted picture several times slower per pixel than a plain
// one, which a full-screen overlay fading in and out pays every frame. There a large picture
// keeps its pixels, and the tint is multiplied into its texture whenever the tint changes by
// a visible step.
class SpriteTextures {
public:
    explicit SpriteTextures(SDL_Renderer* renderer);
    // The texture for `sprite` drawn `pixelSize` pixels across its longer side; null when it
    // cannot be made (logged once per sprite). Its pictures are as they came: the caller tints.
    SDL_Texture* Get(const std::shared_ptr<Sprite>& sprite, float pixelSize, long frame);
    // The same for a picture drawn in one colour. When the texture has the colour in it
    // already, `tint` comes back white.
    SDL_Texture* Get(const std::shared_ptr<Sprite>& sprite, float pixelSize, long frame,
                     SDL_Color& tint);
    void Sweep(long frame);
    // Textures made so far: a frame that adds to it paid for a decode.
    long made() const { return _made; }
    // Textures held now.
    std::size_t resident() const;
    // Times a tint was multiplied into a texture: a fade adds to it only every visible step.
    long tinted() const { return _tinted; }

private:
    struct Variant {
        int side = 0; // rasterised size of the longer side; 0 for size-independent pictures
        TexturePtr texture;
        long lastUsed = 0;
        SurfacePtr pixels; // kept for tinting into `texture`; null when the renderer tints
        SDL_Color tint = {255, 255, 255, 255}; // what `texture` holds is `pixels` in this colour
    };
    struct Entry {
        std::weak_ptr<Sprite> owner;
        bool failed = false;
        std::vector<Variant> variants;
    };
    Variant* Find(const std::shared_ptr<Sprite>& sprite, float pixelSize, long frame);
    SurfacePtr Rasterise(const Sprite& sprite, int side);
    Variant Make(SurfacePtr pixels, int side, long frame);
    void Tint(Variant& v, SDL_Color tint);

    SDL_Renderer* _renderer;
    bool _software = false;
    std::unordered_map<const Sprite*, Entry> _entries;
    long _made = 0;
    long _tinted = 0;
};

// One texture per drawn text, in white (the colour is applied when drawing), remade when
// what it shows changes. A text whose size moves from frame to frame (a pop-up shrinking by
// scale) is made at a few sizes per octave and scaled down to what it shows, so an animation
// makes a handful of textures rather than one a frame; once its size holds still it is made
// again at that size, sharp.
class TextTextures {
public:
    explicit TextTextures(SDL_Renderer* renderer) : _renderer(renderer) {}
    struct Laid {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
    };
    // The font size a shrink-to-fit `owner` is drawn at in `box` (local units): measured again
    // only when the text, its size, weight, wrapping or box changes, since each measure lays the
    // text out at several sizes.
    float FittedFontSize(const Text& owner, Vector2 box);
    // The size to make `owner` at this frame for a text drawn `pixelSize` pixels tall; at
    // least that. Called once a frame per text, before Get.
    int RasterSize(const Text& owner, int pixelSize);
    // `wrapPixels` 0: lines break at '\n' only. Lines of a wrapped block align as `align`.
    Laid Get(const Text& owner, int pixelSize, int wrapPixels, int align, long frame);
    void Sweep(long frame);
    // Texts laid out into textures so far.
    long made() const { return _made; }

private:
    struct Entry {
        std::string text;
        int pixelSize = 0, wrapPixels = 0, align = 0;
        int asked = 0; // the size last drawn at
        struct Fit {
            std::string text;
            float fontSize = 0;
            Vector2 box;
            bool bold = false, wrap = false;
            float fitted = 0;
        };
        std::optional<Fit> fit; // the last shrink-to-fit answer and what it was asked of
        bool bold = false;
        bool made = false;
        Laid laid;
        TexturePtr texture;
        long lastUsed = 0;
    };
    SDL_Renderer* _renderer;
    std::unordered_map<const Text*, Entry> _entries;
    long _made = 0;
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
