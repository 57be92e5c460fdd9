#include "engine/app/LaunchClock.h"

#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Log.h"
#include "support/ScopedEnv.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace eng;
using testing_support::ScopedEnv;

namespace {
// A stage reached again (a later visit to the lobby) keeps the time it was first reached.
TEST(LaunchClockTest, EachStageKeepsItsFirstTimeInTheOrderReached) {
    NoteLaunchStage("clock test: first");
    const double between = SecondsSinceLaunch() * 1000;
    NoteLaunchStage("clock test: second");
    NoteLaunchStage("clock test: first");
    const std::string stages = LaunchStages();
    const auto first = stages.find("clock test: first");
    const auto second = stages.find("clock test: second");
    ASSERT_NE(first, std::string::npos) << stages;
    ASSERT_NE(second, std::string::npos) << stages;
    EXPECT_LT(first, second);
    EXPECT_EQ(stages.find("clock test: first", first + 1), std::string::npos) << stages;
    const long firstMs = std::stol(stages.substr(first + std::string("clock test: first ").size()));
    EXPECT_LE(firstMs, std::lround(between));
}

// The window's real time is the program's: waits counted from the launch are not made longer
// by the time the window took to open.
TEST(LaunchClockTest, AWindowsRealTimeCountsFromTheProgramsStart) {
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    const double before = SecondsSinceLaunch();
    auto window = SdlBackend::Create();
    ASSERT_TRUE(window);
    const double now = window->RealtimeNow();
    EXPECT_GE(now, before);
    EXPECT_LE(now, SecondsSinceLaunch());
}

// The caller opens the preferences on a thread while the display is set up: it is told once
// when they are needed, the window opening or not, so that the thread is always joined.
TEST(LaunchClockTest, TheWindowWaitsForThePreferencesOnceWhetherItOpensOrNot) {
    struct Case {
        const char* driver;
        bool opens;
    } cases[] = {{"dummy", true}, {"no-such-display", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
        LogCapture log;
        int awaited = 0;
        auto window = SdlBackend::Create([&awaited] { ++awaited; });
        EXPECT_EQ(static_cast<bool>(window), c.opens);
        EXPECT_EQ(awaited, 1);
    }
}
} // namespace
