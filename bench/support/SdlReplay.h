#pragma once

#include <cstddef>

namespace bench {

// The bare cost of a frame's drawing: the SDL drawing calls the engine makes are recorded as
// they are made (and still carried out), then played back alone, in order, on the same
// renderer, with the same textures and the same vertices. What the engine's frame costs over
// the playback is the engine's own work. The recorder stands in for SDL's drawing functions
// by name (a program's own definitions come before a library's) and passes every call on.
class SdlReplay {
public:
    // Keeps the calls made from now on, forgetting the previous frame's.
    static void Record();
    // Stops keeping calls.
    static void Stop();
    // Carries out the kept calls again and presents. The textures they name must still be
    // alive: play back before the engine's next frame.
    static void Replay();
    static std::size_t calls();
};

} // namespace bench
