#pragma once

#include "engine/app/Backend.h"

#include <memory>

namespace eng::web {

class WebRenderer;

// The page's canvas as the engine's window. Pointers (mouse, pen and each touch, by the page's
// pointer events) arrive on the one pointer path, mapped through the letterbox the picture
// uses; Escape and the browser's back (a history entry the page keeps) are the back key. The
// browser paces the frames (requestAnimationFrame): nothing here waits.
class WebBackend : public Backend {
public:
    WebBackend();
    ~WebBackend() override;

    void PollInput() override;
    float NextFrameDelta() override;
    double RealtimeNow() const override;
    void Render(World& world) override;

private:
    std::unique_ptr<WebRenderer> _renderer;
    double _last;
};

} // namespace eng::web
