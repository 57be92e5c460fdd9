#include "gameplay/PathDotCuller.h"

#include "support/EngineFixture.h"

#include <vector>

using namespace eng;

TEST(PathDotCuller, DotsBelowTheScreenSwitchOffAndComeBackWhenTheViewReturns) {
    Engine engine;
    auto* world = SceneObject::Create("World");
    auto* dots = SceneObject::Create("PathDots", &world->transform());
    dots->AddComponent<PathDotCuller>();
    std::vector<SceneObject*> made;
    for (int i = 0; i < 10; ++i) {
        auto* dot = SceneObject::Create("dot", &dots->transform());
        dot->transform().SetLocalPosition({0, 100.0f * static_cast<float>(i), 0});
        made.push_back(dot);
    }
    auto shown = [&] {
        std::vector<bool> out;
        for (auto* d : made)
            out.push_back(d->activeSelf());
        return out;
    };
    world->transform().SetLocalPosition({0, -450, 0}); // dots at -450 .. 450; the margin is 200
    engine.Frame();
    EXPECT_EQ(shown(),
              (std::vector<bool>{false, false, false, true, true, true, true, true, true, true}));
    EXPECT_EQ(dots->transform().childCount(), 10) << "switched off, never removed";
    world->transform().SetLocalPosition({0, -50, 0});
    engine.Frame();
    EXPECT_EQ(shown(), std::vector<bool>(10, true));
}
