#pragma once

namespace eng {

class World;

// What the frame loop asks of a platform: input, the passing of time, and a picture.
// The headless backend has a virtual clock and draws nothing.
class Backend {
public:
    virtual ~Backend() = default;
    // Pushes this frame's input events into eng::Input.
    virtual void PollInput() {}
    // Seconds since the previous frame; a real backend paces frames here.
    virtual float NextFrameDelta() = 0;
    // Seconds of real time since start-up.
    virtual double RealtimeNow() const = 0;
    virtual void Render(World&) {}
    // The window was closed or the platform asked the game to end.
    virtual bool CloseRequested() const { return false; }
};

} // namespace eng
