#pragma once

#include "engine/app/Backend.h"
#include "engine/scene/World.h"

#include <memory>

namespace eng {

// One running engine: a backend and the scene graph it drives. The frame order is written
// down once, in Frame(). The process is configured before it (eng::Configure).
class Engine {
public:
    explicit Engine(std::unique_ptr<Backend> backend = nullptr); // headless by default
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void Frame();
    // Runs frames until quit is asked for, the backend closes, or `maxFrames` ran (-1: no limit).
    long Run(long maxFrames = -1);

    World& world() { return _world; }
    Backend& backend() { return *_backend; }

private:
    std::unique_ptr<Backend> _backend;
    World _world;
};

} // namespace eng
