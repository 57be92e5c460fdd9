#include "engine/backend/sdl/SdlTextures.h"

#include "engine/backend/sdl/SdlFonts.h"
#include "engine/core/Log.h"
#include "engine/render/TextMetrics.h"

#include <SDL_image.h>
#include <algorithm>
#include <cmath>
#include <utility>

namespace eng::sdl {
namespace {
constexpr long kKeepFrames = 120;
// Sizes of one held picture that stay however long they go undrawn: the few that different
// screens show it at, and beyond those as many older ones as fit in kKeptPixels. Small
// pictures come at many sizes that all return (rings of a course, a particle growing and
// shrinking through its steps), each remade in the frame it comes back; what a size animation
// of a large picture passes through is too much to keep and goes.
constexpr std::size_t kKeptSizes = 4;
constexpr std::size_t kVariantsAhead = 16;
constexpr long kKeptPixels = 1024 * 1024;
constexpr int kLargestSide = 4096;
// At most this many pictures are rasterised at once, one core left to the frames.
constexpr unsigned kRasterThreads = 4;
// From about this many pixels a tint costs the software renderer more than multiplying it in.
constexpr int kTintedInPixels = 512 * 512;

// `wanted` rounded up to one of `perOctave` sizes per octave, at least `minStep` apart.
int RoundUpToSteps(int wanted, int perOctave, int minStep) {
    int octave = 1;
    while (octave * 2 <= wanted)
        octave *= 2;
    int step = std::max(minStep, octave / perOctave);
    return (wanted + step - 1) / step * step;
}

// Up to 16 sizes per octave, at least 4 pixels apart: drawn at most 1/16 below its raster.
int RasterSide(float pixelSize) {
    float size = pixelSize > 1 ? std::min(pixelSize, static_cast<float>(kLargestSide)) : 1;
    return std::min(kLargestSide, RoundUpToSteps(static_cast<int>(std::ceil(size)), 16, 4));
}

TexturePtr FromSurface(SDL_Renderer* renderer, SDL_Surface* surface) {
    if (!surface) return nullptr;
    TexturePtr texture(SDL_CreateTextureFromSurface(renderer, surface));
    SDL_FreeSurface(surface);
    if (texture) SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    return texture;
}

// Each channel times its tint over 255: (c * t + 255) >> 8 is exact at both ends and within
// one step between, without a division.
void TintRow(const Uint32* from, Uint32* to, int width, SDL_Color tint) {
    const Uint32 ta = tint.a, tr = tint.r, tg = tint.g, tb = tint.b;
    for (int x = 0; x < width; ++x) {
        const Uint32 p = from[x];
        const Uint32 a = ((p >> 24) * ta + 255) >> 8;
        const Uint32 r = (((p >> 16) & 0xff) * tr + 255) >> 8;
        const Uint32 g = (((p >> 8) & 0xff) * tg + 255) >> 8;
        const Uint32 b = ((p & 0xff) * tb + 255) >> 8;
        to[x] = a << 24 | r << 16 | g << 8 | b;
    }
}

// A tint in steps of 1/64: a slow fade then re-tints a texture every few frames instead of
// every frame, and no eye tells 1/64 of a channel apart. Both ends stay exact.
SDL_Color Quantised(SDL_Color tint) {
    auto step = [](Uint8 c) { return static_cast<Uint8>(c >= 254 ? 255 : (c + 2) & ~3); };
    return {step(tint.r), step(tint.g), step(tint.b), step(tint.a)};
}

std::string Describe(const Sprite& sprite) {
    return sprite.path().empty() ? std::string("a picture") : "\"" + sprite.path() + "\"";
}
} // namespace

long SpriteTextures::Pixels(const Variant& v) {
    int w = 0, h = 0;
    if (v.texture) SDL_QueryTexture(v.texture.get(), nullptr, nullptr, &w, &h);
    return static_cast<long>(w) * h;
}

PictureWorker::PictureWorker() {
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned threads = std::clamp(cores > 1 ? cores - 1 : 1, 1u, kRasterThreads);
    for (unsigned i = 0; i < threads; ++i)
        _threads.emplace_back([this] { Work(); });
}

PictureWorker::~PictureWorker() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _changed.notify_all();
    for (std::thread& thread : _threads)
        thread.join();
}

void PictureWorker::Ask(std::shared_ptr<Sprite> sprite, int side) {
    {
        std::lock_guard lock(_mutex);
        _asked.push_back({std::move(sprite), side, nullptr});
    }
    _changed.notify_all();
}

bool PictureWorker::Take(Done& done) {
    std::lock_guard lock(_mutex);
    if (_done.empty()) return false;
    done = std::move(_done.front());
    _done.pop_front();
    return true;
}

bool PictureWorker::Await(const Sprite& sprite, int side, Done& done) {
    auto same = [&](const Done& d) { return d.sprite.get() == &sprite && d.side == side; };
    std::unique_lock lock(_mutex);
    for (;;) {
        auto it = std::find_if(_done.begin(), _done.end(), same);
        if (it != _done.end()) {
            done = std::move(*it);
            _done.erase(it);
            return true;
        }
        // Still asked, or under way (with others maybe): it comes, unless it was never asked.
        if (std::none_of(_asked.begin(), _asked.end(), same) && _underWay == 0) return false;
        _changed.wait(lock);
    }
}

void PictureWorker::Work() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return _stop || !_asked.empty(); });
        if (_stop) return;
        Done job = std::move(_asked.front());
        _asked.pop_front();
        ++_underWay;
        lock.unlock();
        job.pixels = SpriteTextures::Rasterise(*job.sprite, job.side);
        lock.lock();
        --_underWay;
        _done.push_back(std::move(job));
        _changed.notify_all();
    }
}

SpriteTextures::SpriteTextures(SDL_Renderer* renderer) : _renderer(renderer) {
    SDL_RendererInfo info;
    _software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

SurfacePtr SpriteTextures::Rasterise(const Sprite& sprite, int side) {
    const std::string& bytes = *sprite.source;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return nullptr;
    if (sprite.format == Sprite::Format::Png) return SurfacePtr(IMG_Load_RW(rw, 1));
    float longer = std::max(sprite.width, sprite.height);
    int w = std::max(1, static_cast<int>(std::lround(side * sprite.width / longer)));
    int h = std::max(1, static_cast<int>(std::lround(side * sprite.height / longer)));
    SurfacePtr surface(IMG_LoadSizedSVG_RW(rw, w, h));
    SDL_RWclose(rw);
    return surface;
}

SpriteTextures::Variant SpriteTextures::Make(SurfacePtr pixels, int side, long frame) {
    Variant v;
    v.side = side;
    v.lastUsed = frame;
    if (!pixels) return v;
    if (!_software || pixels->w * pixels->h < kTintedInPixels) {
        v.texture = FromSurface(_renderer, pixels.release());
        return v;
    }
    // The software renderer's own format, so that the blit is a plain blend.
    v.pixels.reset(SDL_ConvertSurfaceFormat(pixels.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (v.pixels)
        v.texture.reset(SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, v.pixels->w, v.pixels->h));
    if (v.texture) {
        SDL_SetTextureBlendMode(v.texture.get(), SDL_BLENDMODE_BLEND);
        v.tint = {0, 0, 0, 0}; // nothing in it yet
        Tint(v, {255, 255, 255, 255});
    }
    if (v.texture && v.tint.a == 255) return v;
    // No room for the copy: drawn tinted the slow way rather than not at all.
    v.pixels.reset();
    v.tint = {255, 255, 255, 255};
    v.texture = FromSurface(_renderer, pixels.release());
    return v;
}

void SpriteTextures::Tint(Variant& v, SDL_Color tint) {
    const SDL_Color& was = v.tint;
    if (!v.pixels || (was.r == tint.r && was.g == tint.g && was.b == tint.b && was.a == tint.a))
        return;
    void* out = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(v.texture.get(), nullptr, &out, &pitch) != 0) return;
    const SDL_Surface& in = *v.pixels;
    for (int y = 0; y < in.h; ++y) {
        TintRow(
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(in.pixels) + y * in.pitch),
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(out) + y * pitch), in.w, tint);
    }
    SDL_UnlockTexture(v.texture.get());
    v.tint = tint;
    ++_tinted;
}

SpriteTextures::Entry* SpriteTextures::EntryFor(const std::shared_ptr<Sprite>& sprite) {
    if (!sprite || !sprite->source) return nullptr;
    Entry& e = _entries[sprite.get()];
    if (e.owner.lock() != sprite) {
        e = Entry{};
        e.owner = sprite;
        // Room for the sizes a ring or a particle comes at: a new size must not allocate.
        e.variants.reserve(kVariantsAhead);
    }
    return e.failed ? nullptr : &e;
}

SpriteTextures::Variant* SpriteTextures::Add(Entry& e, const Sprite& sprite, SurfacePtr pixels,
                                             int side, long frame) {
    Variant made = Make(std::move(pixels), side, frame);
    if (!made.texture) {
        Log::Error("Picture: cannot draw " + Describe(sprite) + ": " + SDL_GetError());
        e.failed = true;
        e.variants.clear();
        return nullptr;
    }
    e.variants.push_back(std::move(made));
    return &e.variants.back();
}

SpriteTextures::Variant* SpriteTextures::Find(const std::shared_ptr<Sprite>& sprite,
                                              float pixelSize, long frame) {
    Entry* e = EntryFor(sprite);
    if (!e) return nullptr;
    int side = sprite->format == Sprite::Format::Svg ? RasterSide(pixelSize) : 0;
    auto it = std::find_if(e->variants.begin(), e->variants.end(),
                           [&](const Variant& v) { return v.side == side; });
    if (it != e->variants.end()) {
        it->lastUsed = frame;
        return &*it;
    }
    auto asked = std::find_if(e->preparing.begin(), e->preparing.end(),
                              [&](const Entry::Asked& a) { return a.side == side; });
    PictureWorker::Done done;
    if (asked != e->preparing.end()) {
        const bool ahead = asked->frame < frame;
        e->preparing.erase(asked);
        if (_worker.Await(*sprite, side, done)) {
            Variant* v = Add(*e, *sprite, std::move(done.pixels), side, frame);
            if (v) ++(ahead ? _prepared : _made);
            return v;
        }
    }
    Variant* v = Add(*e, *sprite, Rasterise(*sprite, side), side, frame);
    if (v) ++_made;
    return v;
}

void SpriteTextures::Prepare(const std::shared_ptr<Sprite>& sprite, float pixelSize, long frame) {
    Entry* e = EntryFor(sprite);
    if (!e) return;
    if (sprite->format != Sprite::Format::Svg) {
        Find(sprite, pixelSize, frame); // decoded once for every size: not worth a thread
        return;
    }
    const int side = RasterSide(pixelSize);
    for (Variant& v : e->variants) {
        if (v.side == side) {
            v.lastUsed = frame;
            return;
        }
    }
    if (std::any_of(e->preparing.begin(), e->preparing.end(),
                    [&](const Entry::Asked& a) { return a.side == side; }))
        return;
    e->preparing.push_back({side, frame});
    _worker.Ask(sprite, side);
}

void SpriteTextures::TakePrepared(long frame) {
    PictureWorker::Done done;
    if (!_worker.Take(done)) return;
    auto it = _entries.find(done.sprite.get());
    // Gone from the cache (swept, or drawn and made meanwhile): nothing to add.
    if (it == _entries.end() || it->second.failed || it->second.owner.lock() != done.sprite ||
        std::erase_if(it->second.preparing,
                      [&](const Entry::Asked& a) { return a.side == done.side; }) == 0)
        return;
    if (Add(it->second, *done.sprite, std::move(done.pixels), done.side, frame)) ++_prepared;
}

SDL_Texture* SpriteTextures::Get(const std::shared_ptr<Sprite>& sprite, float pixelSize,
                                 long frame) {
    Variant* v = Find(sprite, pixelSize, frame);
    if (!v) return nullptr;
    Tint(*v, {255, 255, 255, 255});
    return v->texture.get();
}

SDL_Texture* SpriteTextures::Get(const std::shared_ptr<Sprite>& sprite, float pixelSize, long frame,
                                 SDL_Color& tint) {
    Variant* v = Find(sprite, pixelSize, frame);
    if (!v) return nullptr;
    if (v->pixels) {
        Tint(*v, Quantised(tint));
        tint = {255, 255, 255, 255};
    }
    return v->texture.get();
}

void SpriteTextures::Sweep(long frame) {
    std::erase_if(_entries, [](const auto& kv) { return kv.second.owner.expired(); });
    for (auto& [sprite, e] : _entries) {
        std::sort(e.variants.begin(), e.variants.end(),
                  [](const Variant& a, const Variant& b) { return a.lastUsed > b.lastUsed; });
        // Newest first: once one size fails all three, every older one fails them too.
        long pixels = 0;
        std::size_t kept = 0;
        for (const Variant& v : e.variants) {
            pixels += Pixels(v);
            if (kept < kKeptSizes || pixels <= kKeptPixels || v.lastUsed + kKeepFrames >= frame)
                ++kept;
            else
                break;
        }
        e.variants.erase(e.variants.begin() + static_cast<long>(kept), e.variants.end());
    }
}

std::size_t SpriteTextures::resident() const {
    std::size_t count = 0;
    for (const auto& [sprite, e] : _entries)
        count += e.variants.size();
    return count;
}

float TextTextures::FittedFontSize(const Text& owner, Vector2 box) {
    std::optional<Entry::Fit>& fit = EntryOf(owner).fit;
    if (!fit || fit->text != owner.text || fit->fontSize != owner.fontSize ||
        fit->bold != owner.bold || fit->wrap != owner.wrap || fit->box != box)
        fit = Entry::Fit{
            owner.text,
            owner.fontSize,
            box,
            owner.bold,
            owner.wrap,
            TextMetrics::FittedFontSize(owner.text, owner.fontSize, owner.bold, box, owner.wrap)};
    return fit->fitted;
}

int TextTextures::RasterSize(const Text& owner, int pixelSize) {
    Entry& e = EntryOf(owner);
    const bool moving = e.asked != 0 && e.asked != pixelSize;
    e.asked = pixelSize;
    return moving ? RoundUpToSteps(pixelSize, 4, 1) : pixelSize;
}

TextTextures::Laid TextTextures::Get(const Text& owner, int pixelSize, int wrapPixels, int align,
                                     long frame) {
    Entry& e = EntryOf(owner);
    e.lastUsed = frame;
    const Layout& was = e.layout;
    // Compared field by field: a Layout made to compare would copy the text every frame.
    if (e.made && was.text == owner.text && was.pixelSize == pixelSize &&
        was.wrapPixels == wrapPixels && was.align == align && was.bold == owner.bold)
        return e.laid;

    e.made = true;
    // Field by field too: the text goes into the storage the entry has.
    e.layout.text = owner.text;
    e.layout.pixelSize = pixelSize;
    e.layout.wrapPixels = wrapPixels;
    e.layout.align = align;
    e.layout.bold = owner.bold;
    auto prepared = std::find_if(_prepared.begin(), _prepared.end(),
                                 [&](const Prepared& p) { return p.layout == e.layout; });
    if (prepared != _prepared.end()) {
        e.texture.reset();
        e.prepared = prepared->texture;
        e.laid = prepared->laid;
        return e.laid;
    }
    e.prepared.reset();
    e.laid = Make(e.layout, e.texture);
    return e.laid;
}

void TextTextures::Prepare(const PreparedText& look, int pixelSize, int wrapPixels, int align) {
    if (!look) return;
    Layout layout{look->text, pixelSize, wrapPixels, align, look->bold};
    if (std::any_of(_prepared.begin(), _prepared.end(), [&](const Prepared& p) {
            return p.layout == layout && p.owner.lock() == look;
        }))
        return;
    Prepared& p = _prepared.emplace_back();
    p.owner = look;
    p.layout = std::move(layout);
    TexturePtr made;
    p.laid = Make(p.layout, made);
    p.texture = std::move(made);
}

TextTextures::Laid TextTextures::Make(const Layout& layout, TexturePtr& texture) {
    texture.reset();
    ++_made;
    Laid laid;
    TTF_Font* font = SdlFonts::Instance().At(layout.pixelSize, layout.bold);
    if (!font || layout.text.empty()) return laid;
    TTF_SetFontWrappedAlign(font, layout.align);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(
        font, layout.text.c_str(), {255, 255, 255, 255}, static_cast<Uint32>(layout.wrapPixels));
    if (!surface) return laid; // nothing visible, e.g. only spaces
    laid.width = surface->w;
    laid.height = surface->h;
    texture = FromSurface(_renderer, surface);
    laid.texture = texture.get();
    return laid;
}

TextTextures::Entry& TextTextures::EntryOf(const Text& owner) {
    if (auto found = _entries.find(&owner); found != _entries.end()) return found->second;
    if (_spareEntries.empty()) return _entries[&owner];
    Entries::node_type node = std::move(_spareEntries.back());
    _spareEntries.pop_back();
    node.key() = &owner;
    return _entries.insert(std::move(node)).position->second;
}

void TextTextures::Sweep(long frame) {
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.lastUsed + kKeepFrames >= frame) {
            ++it;
            continue;
        }
        Entries::node_type node = _entries.extract(it++);
        // Its texture goes now; its text's storage stays for the next text to take the entry.
        std::string text = std::move(node.mapped().layout.text);
        text.clear();
        node.mapped() = Entry{};
        node.mapped().layout.text = std::move(text);
        if (_spareEntries.size() < kSpareEntries) _spareEntries.push_back(std::move(node));
    }
    std::erase_if(_prepared, [](const Prepared& p) { return p.owner.expired(); });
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
