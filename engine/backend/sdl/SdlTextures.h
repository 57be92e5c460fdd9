#pragma once

#include "engine/render/PrepareText.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"

#include <SDL.h>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// Rasterises pictures on threads of their own, the oldest asked first: a picture asked for
// ahead of its showing costs the frames meanwhile nothing, and the many pictures a screen
// shows in its first frame are made side by side. Only the pixels are made there: textures
// belong to the renderer's thread. Finished pictures wait until taken; a picture still under
// way when it is needed is waited for, not made twice.
class PictureWorker {
public:
    PictureWorker();
    ~PictureWorker(); // waits for the pictures under way, drops the rest
    PictureWorker(const PictureWorker&) = delete;
    PictureWorker& operator=(const PictureWorker&) = delete;

    void Ask(std::shared_ptr<Sprite> sprite, int side);
    struct Done {
        std::shared_ptr<Sprite> sprite;
        int side = 0;
        SurfacePtr pixels; // null when the picture cannot be decoded
    };
    // A finished picture, the oldest first; false when none is.
    bool Take(Done& done);
    // The picture of `sprite` at `side` once made, when it was asked for and not taken yet;
    // false when it was not asked for.
    bool Await(const Sprite& sprite, int side, Done& done);

private:
    void Work();

    std::mutex _mutex;
    std::condition_variable _changed;
    std::deque<Done> _asked, _done; // `_asked` without pixels yet
    int _underWay = 0;              // taken from `_asked`, not yet in `_done`
    bool _stop = false;
    std::vector<std::thread> _threads; // last: started once the rest is ready
};

// Pictures made into textures of one renderer. SVGs are rasterised at the size they are
// drawn, rounded up to a few sizes per octave so that a scale animation makes only a handful;
// PNGs are decoded once. While anything holds a sprite (an object, a template's cached
// picture) the scene may show it again, so the sizes it was drawn or prepared at last stay, a
// few of them and older ones up to a budget of pixels: a dialog opened once more, a new run's
// rings after a result screen, must not pay their rasterisations in that frame. Older sizes
// beyond both, not drawn for a while, are let go, and everything of a sprite nobody holds.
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
    // Has the picture made at `pixelSize` on the worker thread, for a screen that shows it
    // later; drawn before it is ready, it is waited for.
    void Prepare(const std::shared_ptr<Sprite>& sprite, float pixelSize, long frame);
    // Makes the texture of one prepared picture whose pixels are ready, if any: one a frame,
    // so that no frame pays for many uploads.
    void TakePrepared(long frame);
    void Sweep(long frame);
    // Textures rasterised for the frame that drew them so far (by itself, or beside others on
    // the worker): a frame that adds to it paid for a decode.
    long made() const { return _made; }
    // Textures made from pictures asked for in an earlier frame.
    long prepared() const { return _prepared; }
    // Textures held now.
    std::size_t resident() const;
    // Times a tint was multiplied into a texture: a fade adds to it only every visible step.
    long tinted() const { return _tinted; }
    // The picture's pixels, `side` pixels across its longer side (a PNG as it is); null when
    // it cannot be decoded. Touches nothing but the sprite's bytes: any thread may call it.
    static SurfacePtr Rasterise(const Sprite& sprite, int side);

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
        struct Asked {
            int side;
            long frame;
        };
        std::vector<Asked> preparing; // of the worker, not taken yet
    };
    Entry* EntryFor(const std::shared_ptr<Sprite>& sprite);
    Variant* Find(const std::shared_ptr<Sprite>& sprite, float pixelSize, long frame);
    // Adds the variant made of `pixels`; null (the entry marked failed) when it cannot be made.
    Variant* Add(Entry& e, const Sprite& sprite, SurfacePtr pixels, int side, long frame);
    Variant Make(SurfacePtr pixels, int side, long frame);
    static long Pixels(const Variant& v);
    void Tint(Variant& v, SDL_Color tint);

    SDL_Renderer* _renderer;
    bool _software = false;
    std::unordered_map<const Sprite*, Entry> _entries;
    long _made = 0;
    long _prepared = 0;
    long _tinted = 0;
    PictureWorker _worker; // last: its threads end before the rest goes
};

// One texture per drawn text, in white (the colour is applied when drawing), remade when
// what it shows changes. A text whose size moves from frame to frame (a pop-up shrinking by
// scale) is made at a few sizes per octave and scaled down to what it shows, so an animation
// makes a handful of textures rather than one a frame; once its size holds still it is made
// again at that size, sharp. Texts laid out ahead (PrepareText) are shared by every text
// drawn the same way while their handle is held.
class TextTextures {
public:
    explicit TextTextures(SDL_Renderer* renderer) : _renderer(renderer) {
        _spareEntries.reserve(kSpareEntries);
    }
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
    // Lays `look` out now, as Get would for a text of it drawn at `pixelSize`.
    void Prepare(const PreparedText& look, int pixelSize, int wrapPixels, int align);
    void Sweep(long frame);
    // Texts laid out into textures so far, ahead or in the frame that drew them.
    long made() const { return _made; }

private:
    using SharedTexture = std::shared_ptr<SDL_Texture>;
    // What a laid-out texture shows: the same for a text and a prepared look.
    struct Layout {
        std::string text;
        int pixelSize = 0, wrapPixels = 0, align = 0;
        bool bold = false;
        bool operator==(const Layout&) const = default;
    };
    Laid Make(const Layout& layout, TexturePtr& texture);
    struct Prepared {
        std::weak_ptr<const TextLook> owner;
        Layout layout;
        Laid laid;
        SharedTexture texture;
    };

    struct Entry {
        Layout layout;
        int asked = 0; // the size last drawn at
        struct Fit {
            std::string text;
            float fontSize = 0;
            Vector2 box;
            bool bold = false, wrap = false;
            float fitted = 0;
        };
        std::optional<Fit> fit; // the last shrink-to-fit answer and what it was asked of
        bool made = false;
        Laid laid;
        TexturePtr texture;     // its own
        SharedTexture prepared; // or a prepared look's, which may outlive its handle
        long lastUsed = 0;
    };
    // The entry of `owner`, made from a swept one's storage when there is one: a pooled
    // text shown again after a while must not allocate.
    Entry& EntryOf(const Text& owner);
    using Entries = std::unordered_map<const Text*, Entry>;
    static constexpr std::size_t kSpareEntries = 32;
    SDL_Renderer* _renderer;
    Entries _entries;
    std::vector<Entries::node_type> _spareEntries;
    std::vector<Prepared> _prepared; // a screen's worth: few enough to search in turn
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
