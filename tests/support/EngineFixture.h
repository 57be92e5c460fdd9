#pragma once

#include "engine/app/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

#include <gtest/gtest.h>
#include <memory>

namespace testing_support {

// A headless engine per test, stepped frame by frame with chosen frame times.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        auto backend = std::make_unique<eng::HeadlessBackend>();
        _backend = backend.get();
        _engine = std::make_unique<eng::Engine>(std::move(backend));
    }
    ~EngineTest() override { _engine.reset(); }

    // Runs `frames` frames of `dt` seconds each.
    void Step(int frames = 1, float dt = 1.0f / 60.0f) {
        _backend->SetFrameTime(dt);
        for (int i = 0; i < frames; ++i)
            _engine->Frame();
    }
    // Runs frames of `dt` until `seconds` of real time have passed.
    void StepSeconds(float seconds, float dt = 1.0f / 60.0f) {
        Step(static_cast<int>(seconds / dt + 0.5f), dt);
    }

    eng::World& world() { return _engine->world(); }
    eng::Engine& engine() { return *_engine; }

private:
    eng::HeadlessBackend* _backend;
    std::unique_ptr<eng::Engine> _engine;
};

} // namespace testing_support
