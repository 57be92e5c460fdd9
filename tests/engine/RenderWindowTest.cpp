#include "engine/app/Engine.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

using namespace eng;
using testing_support::ScopedEnv;

namespace {
TEST(RenderWindowTest, WithoutADisplayCreatingTheWindowFailsWithAClearMessage) {
    // A driver that does not exist, and no display at all (SDL would pick its invisible
    // offscreen driver by itself).
    for (const char* driver : {"no-such-display", static_cast<const char*>(nullptr)}) {
        ScopedEnv video("SDL_VIDEODRIVER", driver);
        ScopedEnv x11("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
        LogCapture log;
        EXPECT_FALSE(SdlBackend::Create()) << (driver ? driver : "no driver named");
        EXPECT_TRUE(log.Contains("Cannot open a window"));
        EXPECT_TRUE(log.Contains("--headless"));
        EXPECT_TRUE(log.Contains("--screenshot"));
    }
}

// SDL's dummy video driver has windows without a screen: the whole windowed path runs.
TEST(RenderWindowTest, TheWindowRunsFramesOnTheDummyDriver) {
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    auto backend = SdlBackend::Create();
    ASSERT_TRUE(backend);
    SdlBackend* window = backend.get();
    Engine engine(std::move(backend));
    auto* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    SceneObject::Create("box", &canvas->transform())->AddComponent<Image>();

    EXPECT_EQ(engine.Run(6), 6);
    EXPECT_GT(Time::deltaTime(), 0);
    EXPECT_FALSE(window->CloseRequested());
}
} // namespace
