#include "gameplay/PathDotCuller.h"

#include "engine/resources/Templates.h"
#include "engine/ui/Image.h"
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

// A run lays a path per obstacle and takes back the oldest as it goes; the dots taken back are
// the next path's, so the layer holds the paths still laid (and at most one path's spares),
// shown in climbing order, whatever the length of the run.
TEST(PathDotCuller, PathsTakenBackLendTheirDotsToTheNextOnes) {
    Engine engine;
    Templates::Register("Test/CullerDot", [](SceneObject& root) { root.AddComponent<Image>(); });
    auto* layer = SceneObject::Create("PathDots");
    auto* paths = layer->AddComponent<PathDotCuller>();
    constexpr int kPaths = 300, kKept = 3, kDotsPerPath = 6; // 330 units: 0, 55, ... 275
    auto shownHeights = [&] {
        std::vector<float> out;
        for (auto& dot : layer->children()) {
            if (dot->activeSelf()) out.push_back(dot->transform().localPosition().y);
        }
        return out;
    };
    for (int i = 0; i < kPaths; ++i) {
        const float y = 330.0f * static_cast<float>(i);
        paths->LayPath("Test/CullerDot", {0, y, 0}, {0, y + 330, 0});
        if (i >= kKept) paths->TakeBackOldestPath();
        engine.Frame();
    }
    EXPECT_EQ(layer->transform().childCount(), (kKept + 1) * kDotsPerPath);
    std::vector<float> expected;
    for (int i = kPaths - kKept; i < kPaths; ++i) {
        for (int d = 0; d < kDotsPerPath; ++d)
            expected.push_back(330.0f * static_cast<float>(i) + 55.0f * static_cast<float>(d));
    }
    EXPECT_EQ(shownHeights(), expected);

    // The oldest path laid scrolls below the screen and back: the spares stay off.
    const float oldest = expected.front();
    layer->transform().SetLocalPosition({0, -oldest - 330 - PathDotCuller::kMargin + 1, 0});
    engine.Frame();
    EXPECT_EQ(shownHeights(), std::vector<float>(expected.begin() + kDotsPerPath, expected.end()));
    layer->transform().SetLocalPosition({0, -oldest, 0});
    engine.Frame();
    EXPECT_EQ(shownHeights(), expected);

    // Taking back more than was laid leaves nothing shown and breaks nothing.
    for (int i = 0; i < kKept + 2; ++i)
        paths->TakeBackOldestPath();
    engine.Frame();
    EXPECT_TRUE(shownHeights().empty());
    paths->LayPath("Test/CullerDot", {0, oldest, 0}, {0, oldest + 100, 0});
    engine.Frame();
    EXPECT_EQ(shownHeights(), (std::vector<float>{oldest, oldest + 55}));
    EXPECT_EQ(layer->transform().childCount(), (kKept + 1) * kDotsPerPath) << "all reused";
}

// The course reserves its dots from MostDotsAlong: a bound below what a path lays would leave
// a run making dots mid-run, one above it only spares a few.
TEST(PathDotCuller, APathIsLaidWithAsManyDotsAsItsLengthAllowsAtMost) {
    Engine engine;
    Templates::Register("Test/CullerDot", [](SceneObject& root) { root.AddComponent<Image>(); });
    for (float length : {0.0f, 40.0f, 41.0f, 95.0f, 96.0f, 330.0f, 434.0f, 1e4f}) {
        SCOPED_TRACE(length);
        auto* layer = SceneObject::Create("PathDots");
        layer->AddComponent<PathDotCuller>()->LayPath("Test/CullerDot", {}, {0, length, 0});
        EXPECT_EQ(static_cast<std::size_t>(layer->transform().childCount()),
                  PathDotCuller::MostDotsAlong(length));
        SceneObject::Destroy(layer);
    }
}

// Dots made ahead wait switched off and are the ones the paths take: laying and taking back
// the paths of a long run makes none, and each path is laid as without them.
TEST(PathDotCuller, ReservedDotsAreTheOnesThePathsTake) {
    Engine engine;
    Templates::Register("Test/CullerDot", [](SceneObject& root) { root.AddComponent<Image>(); });
    auto* layer = SceneObject::Create("PathDots");
    auto* paths = layer->AddComponent<PathDotCuller>();
    paths->LayPath("Test/CullerDot", {0, 0, 0}, {0, 100, 0}); // two dots laid before
    constexpr int kKept = 3, kDotsPerPath = 6, kReserved = (kKept + 1) * kDotsPerPath;
    paths->Reserve("Test/CullerDot", kReserved);
    ASSERT_EQ(layer->transform().childCount(), kReserved);
    auto shown = [&] {
        std::vector<float> heights;
        for (auto& dot : layer->children())
            if (dot->activeSelf()) heights.push_back(dot->transform().localPosition().y);
        return heights;
    };
    EXPECT_EQ(shown(), (std::vector<float>{0, 55})) << "the path laid before stays as it was";
    for (int i = 1; i <= 50; ++i) {
        const float y = 330.0f * static_cast<float>(i);
        paths->LayPath("Test/CullerDot", {0, y, 0}, {0, y + 330, 0});
        if (i >= kKept) paths->TakeBackOldestPath();
        engine.Frame();
        ASSERT_EQ(layer->transform().childCount(), kReserved) << "path " << i;
    }
    std::vector<float> expected;
    for (int i = 50 - kKept + 1; i <= 50; ++i) {
        for (int d = 0; d < kDotsPerPath; ++d)
            expected.push_back(330.0f * static_cast<float>(i) + 55.0f * static_cast<float>(d));
    }
    EXPECT_EQ(shown(), expected);
}
