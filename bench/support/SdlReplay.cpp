/*
 * Defines SDL drawing functions under SDL's own names, so the program's calls land here first.
 * Each one wraps the library's function in a closure and hands it to Pass, which runs it and,
 * between Record and Stop, also keeps it. Replay runs the kept closures in order; they call the
 * library directly, so playback adds nothing to the list. The flag, the list and the renderer are
 * plain file-wide state without locks, so recording, drawing and playback belong on one thread.
 */
#include "support/SdlReplay.h"

#include <SDL.h>
#include <dlfcn.h>
#include <functional>
#include <optional>
#include <vector>

namespace {
bool g_recording = false;
std::vector<std::function<void()>> g_calls;
SDL_Renderer* g_renderer = nullptr; // the one a recorded frame was cleared on

// SDL's own function of the name this program stands in for.
template <class Function> Function* Sdl(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}
// Each use expands to its own lambda with its own static, so the symbol is looked up once per
// place of use, on the first call there.
#define SDL_REAL(name)                                                                             \
    ([] {                                                                                          \
        static auto* real = Sdl<decltype(name)>(#name);                                            \
        return real;                                                                               \
    }())

// The caller's rectangle may be gone by playback, so its value is kept. An empty optional stands
// for null, which SDL reads as the whole target or texture.
template <class T> std::optional<T> Copy(const T* p) {
    return p ? std::optional<T>(*p) : std::nullopt;
}
// The result points into the optional held by the closure and lives no longer than that.
template <class T> const T* Pointer(const std::optional<T>& v) {
    return v ? &*v : nullptr;
}

// Carries the call out now and, while recording, keeps it (with copies of what it points at).
template <class Call> int Pass(Call call) {
    // The result of a replayed call is dropped; only the live call below reports to the caller.
    if (g_recording) g_calls.emplace_back([call] { call(); });
    return call();
}
} // namespace

namespace bench {

void SdlReplay::Record() {
    g_calls.clear();
    g_recording = true;
}

void SdlReplay::Stop() {
    g_recording = false;
}

void SdlReplay::Replay() {
    for (const auto& call : g_calls)
        call();
    // The renderer queues its commands: they are carried out here, as in the engine's frame.
    if (g_renderer) SDL_REAL(SDL_RenderPresent)(g_renderer);
}

std::size_t SdlReplay::calls() {
    return g_calls.size();
}

} // namespace bench

extern "C" {

int SDL_RenderClear(SDL_Renderer* r) {
    // Without a recorded clear this is not set, and Replay presents only if a renderer is known.
    if (g_recording) g_renderer = r;
    return Pass([r] { return SDL_REAL(SDL_RenderClear)(r); });
}

int SDL_SetRenderDrawColor(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
    return Pass([=] { return SDL_REAL(SDL_SetRenderDrawColor)(r, red, green, blue, alpha); });
}

int SDL_SetRenderDrawBlendMode(SDL_Renderer* r, SDL_BlendMode mode) {
    return Pass([=] { return SDL_REAL(SDL_SetRenderDrawBlendMode)(r, mode); });
}

int SDL_RenderFillRect(SDL_Renderer* r, const SDL_Rect* rect) {
    return Pass([r, box = Copy(rect)] { return SDL_REAL(SDL_RenderFillRect)(r, Pointer(box)); });
}

int SDL_RenderFillRectF(SDL_Renderer* r, const SDL_FRect* rect) {
    return Pass([r, box = Copy(rect)] { return SDL_REAL(SDL_RenderFillRectF)(r, Pointer(box)); });
}

int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* texture, const SDL_Vertex* vertices,
                       int vertexCount, const int* indices, int indexCount) {
    // Outside recording the caller's arrays go straight through, so the copies below cost nothing
    // then.
    if (!g_recording)
        return SDL_REAL(SDL_RenderGeometry)(r, texture, vertices, vertexCount, indices, indexCount);
    // A null array gives an empty vector whatever the count says, so nothing is read through null.
    std::vector<SDL_Vertex> v(vertices, vertices + (vertices ? vertexCount : 0));
    std::vector<int> i(indices, indices + (indices ? indexCount : 0));
    return Pass([=, v = std::move(v), i = std::move(i)] {
        // Empty turns back into null: a call without indices is replayed without indices.
        return SDL_REAL(SDL_RenderGeometry)(r, texture, v.empty() ? nullptr : v.data(), vertexCount,
                                            i.empty() ? nullptr : i.data(), indexCount);
    });
}

int SDL_RenderCopy(SDL_Renderer* r, SDL_Texture* texture, const SDL_Rect* from,
                   const SDL_Rect* to) {
    return Pass([=, a = Copy(from), b = Copy(to)] {
        return SDL_REAL(SDL_RenderCopy)(r, texture, Pointer(a), Pointer(b));
    });
}

int SDL_RenderCopyF(SDL_Renderer* r, SDL_Texture* texture, const SDL_Rect* from,
                    const SDL_FRect* to) {
    return Pass([=, a = Copy(from), b = Copy(to)] {
        return SDL_REAL(SDL_RenderCopyF)(r, texture, Pointer(a), Pointer(b));
    });
}

int SDL_SetRenderTarget(SDL_Renderer* r, SDL_Texture* texture) {
    return Pass([=] { return SDL_REAL(SDL_SetRenderTarget)(r, texture); });
}

int SDL_SetTextureColorMod(SDL_Texture* texture, Uint8 red, Uint8 green, Uint8 blue) {
    // The tint is state of the texture, so it is kept in its place among the draws; each copy then
    // plays back with the tint it had.
    return Pass([=] { return SDL_REAL(SDL_SetTextureColorMod)(texture, red, green, blue); });
}

int SDL_SetTextureAlphaMod(SDL_Texture* texture, Uint8 alpha) {
    return Pass([=] { return SDL_REAL(SDL_SetTextureAlphaMod)(texture, alpha); });
}

} // extern "C"
