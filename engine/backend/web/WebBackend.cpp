/*
 * Drains the page's queued input into the engine's Input at each poll, times frames with the
 * page's clock and hands drawing to WebRenderer.
 */
#include "engine/backend/web/WebBackend.h"

#include "engine/backend/web/WebRenderer.h"
#include "engine/input/Input.h"

#include <emscripten.h>

// clang-format off
EM_JS(double, rd_now, (), { return performance.now() / 1000; });
// The next queued input event: 0 none, 1 pointer down, 2 move, 3 up (id and device pixels in
// `event`), 4 the back key.
EM_JS(int, rd_next_input, (float* event), {
    const e = ReefdashHost.input.next();
    if (!e) return 0;
    HEAPF32[event >> 2] = e.id;
    HEAPF32[(event >> 2) + 1] = e.x;
    HEAPF32[(event >> 2) + 2] = e.y;
    return e.kind;
});
// clang-format on

namespace eng::web {
namespace {
// The values must match the kinds listed at rd_next_input, which returns them as plain integers.
enum InputKind { kNone, kDown, kMove, kUp, kBack };
} // namespace

WebBackend::WebBackend() : _renderer(std::make_unique<WebRenderer>()), _last(rd_now()) {}
WebBackend::~WebBackend() = default;

void WebBackend::PollInput() {
    float event[3];
    // The array is filled only for a non-zero kind, so it is read only inside the loop.
    for (int kind = rd_next_input(event); kind != kNone; kind = rd_next_input(event)) {
        if (kind == kBack) {
            Input::PushKey(Key::Back);
            continue;
        }
        const auto phase = kind == kDown   ? PointerEvent::Phase::Down
                           : kind == kMove ? PointerEvent::Phase::Move
                                           : PointerEvent::Phase::Up;
        const Vector2 at = _renderer->CurrentLetterbox().PixelToCanvas({event[1], event[2]});
        Input::PushPointer({phase, static_cast<int>(event[0]), at});
    }
}

float WebBackend::NextFrameDelta() {
    const double now = rd_now();
    // Subtracted as doubles and narrowed after: a float clock would lose fractions of a
    // millisecond as the page's time grows.
    const float delta = static_cast<float>(now - _last);
    _last = now;
    return delta;
}

double WebBackend::RealtimeNow() const {
    return rd_now();
}

void WebBackend::Render(World& world) {
    _renderer->Draw(world);
}

} // namespace eng::web
