/*
 * Draws a world into an SDL surface in memory through a software renderer, then hands the picture
 * out as single pixels or a PNG file. Create builds the surface, the renderer on it and the drawer
 * on that, each needing the one before. Render fills the surface, and SaveScreenshot and PixelAt
 * read the same memory, so they show the last frame rendered. The counters pass on what the
 * drawer's sprites and texts report.
 */
#include "engine/backend/sdl/OffscreenBackend.h"

#include "engine/backend/sdl/SdlRenderer.h"
#include "engine/backend/sdl/SdlServices.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace eng {

struct OffscreenBackend::Impl {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<sdl::SdlRenderer> drawer;

    // The renderer draws into the surface, so the surface goes last; either is null when Create
    // gave up early.
    ~Impl() {
        drawer.reset(); // its textures go before their renderer
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

std::unique_ptr<OffscreenBackend> OffscreenBackend::Create(int width, int height, float frameTime) {
    auto impl = std::make_unique<Impl>();
    impl->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    // A failed surface leaves the renderer null too, so the one check below covers both failures.
    impl->renderer = impl->surface ? SDL_CreateSoftwareRenderer(impl->surface) : nullptr;
    if (!impl->renderer) {
        Log::Error(std::string("Offscreen drawing: cannot make a ") + std::to_string(width) +
                   " x " + std::to_string(height) + " picture: " + SDL_GetError());
        return nullptr;
    }
    impl->drawer = std::make_unique<sdl::SdlRenderer>(impl->renderer);
    InstallSdlServices();
    return std::unique_ptr<OffscreenBackend>(new OffscreenBackend(frameTime, std::move(impl)));
}

OffscreenBackend::OffscreenBackend(float frameTime, std::unique_ptr<Impl> impl)
    : HeadlessBackend(frameTime), _impl(std::move(impl)) {}

OffscreenBackend::~OffscreenBackend() = default;

void OffscreenBackend::Render(World& world) {
    _impl->drawer->Draw(world);
    SDL_RenderPresent(_impl->renderer);
}

bool OffscreenBackend::SaveScreenshot(const std::filesystem::path& file) const {
    // The picture goes out through a buffer, and SDL's writer ignores what closing the file
    // says: on a full disk (or /dev/full) only the flush and the close fail, so both are ours.
    std::string error;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    const bool opened = out != nullptr;
    if (!opened) {
        error = std::strerror(errno);
    } else {
        SDL_RWops* stream = SDL_RWFromFP(out, SDL_FALSE);
        // The final 1 closes the stream, while SDL_FALSE above keeps that from closing `out`,
        // which is still to be flushed.
        if (!stream || IMG_SavePNG_RW(_impl->surface, stream, 1) != 0) error = IMG_GetError();
        const bool flushed = std::fflush(out) == 0 && std::ferror(out) == 0;
        if (!flushed && error.empty()) error = std::strerror(errno);
        // fclose stands first in the condition so that the file is closed even when an error is
        // already known.
        if (std::fclose(out) != 0 && error.empty()) error = std::strerror(errno);
    }
    if (error.empty()) return true;
    // A cut picture would pass for a whole one to whoever opens it later.
    std::error_code ec;
    // A file that could not be opened is left as it was, and so is a device such as /dev/full.
    if (opened && std::filesystem::is_regular_file(file, ec)) std::filesystem::remove(file, ec);
    Log::Error("Screenshot: cannot write " + file.string() + ": " + error);
    return false;
}

int OffscreenBackend::width() const {
    return _impl->surface->w;
}
int OffscreenBackend::height() const {
    return _impl->surface->h;
}

long OffscreenBackend::picturesMade() const {
    return _impl->drawer->sprites().made();
}
long OffscreenBackend::picturesPrepared() const {
    return _impl->drawer->sprites().prepared();
}
long OffscreenBackend::textsMade() const {
    return _impl->drawer->texts().made();
}
long OffscreenBackend::picturesTinted() const {
    return _impl->drawer->sprites().tinted();
}
std::size_t OffscreenBackend::picturesHeld() const {
    return _impl->drawer->sprites().resident();
}

OffscreenBackend::Pixel OffscreenBackend::PixelAt(int x, int y) const {
    const SDL_Surface* s = _impl->surface;
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) return {};
    // The pitch counts bytes, so the row is found before the cast to pixels: with a pitch of 2880,
    // pixel (3, 2) lies at byte 2 * 2880 + 3 * 4 = 5772.
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch;
    Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
    Pixel p;
    SDL_GetRGBA(value, s->format, &p.r, &p.g, &p.b, &p.a);
    return p;
}

OffscreenBackend::Pixel OffscreenBackend::CanvasPixel(Vector2 canvasPoint) const {
    Vector2 px = _impl->drawer->CurrentLetterbox().CanvasToPixel(canvasPoint);
    // A plain cast would turn -0.5 into 0 and read an edge pixel; floor gives -1, which PixelAt
    // answers with transparent black.
    return PixelAt(static_cast<int>(std::floor(px.x)), static_cast<int>(std::floor(px.y)));
}

} // namespace eng
