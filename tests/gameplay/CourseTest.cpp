#include "PlayFieldFixture.h"
#include "data/ResourceUtils.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace playfield;
using eng::LogCapture;
using eng::Vector3;

namespace {
class CourseTest : public PlayFieldTest {
protected:
    // The dots laid and shown, on their layer at the bottom of the world container (the
    // spares made ahead for the run wait there switched off).
    std::vector<eng::SceneObject*> Dots() const {
        std::vector<eng::SceneObject*> dots;
        if (worldContainer->childCount() == 0) return dots;
        eng::SceneObject& layer = worldContainer->GetChild(0)->gameObject();
        if (layer.name() != "PathDots") return dots;
        EXPECT_EQ(layer.transform().localPosition(), Vector3());
        EXPECT_EQ(layer.transform().localScale(), Vector3::one());
        for (auto& child : layer.children())
            if (child->activeSelf()) dots.push_back(child.get());
        return dots;
    }
    ObstacleObject* Place(Vector3 at) {
        auto* copy = eng::SceneObject::Instantiate(kObstacle, worldContainer);
        copy->transform().SetLocalPosition(at);
        return copy->GetComponent<ObstacleObject>();
    }
    static bool Near(Vector3 a, Vector3 b) { return (a - b).magnitude() < 1e-3f; }
};
} // namespace

TEST(CourseSpacing, TheNextObstacleMovesByTheDrawsTimesOnePointOne) {
    struct Case {
        int a;
        float k, g;
        Vector3 expected;
    };
    for (const Case& c :
         {Case{-200, 1.0f, 300, {-210, 350, 5}}, Case{199, 0.8f, 300, {185.12f, 284, 5}},
          Case{0, 0.9f, 340, {10, 356.6f, 5}}}) {
        const Vector3 next = ObstacleControl::NextPosition({10, 20, 5}, c.a, c.k, c.g);
        EXPECT_NEAR(next.x, c.expected.x, 1e-3f) << c.a;
        EXPECT_NEAR(next.y, c.expected.y, 1e-3f) << c.a;
        EXPECT_EQ(next.z, 5) << "z is unchanged";
    }
}

TEST_F(CourseTest, ObstaclesFollowOneAnotherByTheirDrawsAndKeepTheBalanceScale) {
    SetSetting("Circle_size_mid", 0.5f);
    eng::Random::Seed(7);
    Build();
    // Replay the draws: the palette, then k and a for each of the five obstacles.
    eng::Random::Seed(7);
    eng::Random::Range(0, 3);
    const auto& pending = course->pendingObstacles();
    ASSERT_EQ(pending.size(), 5u);
    Vector3 expected = panel->transform().localPosition();
    for (const auto& obstacle : pending) {
        const float k = eng::Random::Range(0.8f, 1.0f);
        const int a = eng::Random::Range(-200, 200);
        EXPECT_TRUE(Near(obstacle->transform().localPosition(), expected));
        EXPECT_EQ(obstacle->transform().localScale(), Vector3(0.5f, 0.5f, 0.5f))
            << "the spacing factor does not last";
        expected = ObstacleControl::NextPosition(expected, a, k, 300);
    }
}

TEST_F(CourseTest, PathDotsStartAtTheEarlierCentreAreFiftyFiveApartAndStayFortyClear) {
    Build();
    struct Case {
        Vector3 to;
        std::vector<Vector3> dots;
    };
    const std::vector<Case> cases{
        {{0, 40, 0}, {}},
        {{0, 41, 0}, {{0, 0, 0}}},
        {{0, 100, 0}, {{0, 0, 0}, {0, 55, 0}}},
        {{60, 80, 0}, {{0, 0, 0}, {33, 44, 0}}},
        {{0, 330, 0}, {{0, 0, 0}, {0, 55, 0}, {0, 110, 0}, {0, 165, 0}, {0, 220, 0}, {0, 275, 0}}},
    };
    for (const Case& c : cases) {
        ObstacleObject* from = Place({500, 500, 0});
        ObstacleObject* to = Place(Vector3{500, 500, 0} + c.to);
        const std::size_t before = Dots().size();
        course->MakeLine(*from, *to);
        auto dots = Dots();
        ASSERT_EQ(dots.size() - before, c.dots.size()) << c.to.x << "," << c.to.y;
        for (std::size_t i = 0; i < c.dots.size(); ++i) {
            EXPECT_TRUE(Near(dots[before + i]->transform().localPosition(),
                             Vector3{500, 500, 0} + c.dots[i]))
                << "dot " << i << " towards " << c.to.y;
        }
    }
}

TEST_F(CourseTest, PathDotsAreBareImagesThatNothingUpdates) {
    Build();
    ASSERT_FALSE(Dots().empty());
    for (eng::SceneObject* dot : Dots()) {
        EXPECT_EQ(dot->GetComponents<eng::Component>().size(), 2u) << "a transform and an image";
        EXPECT_NE(dot->GetComponent<eng::Image>(), nullptr);
    }
}

TEST_F(CourseTest, TheCourseTopsUpToNineAndRetiresTheOldestOfFivePassedForReuse) {
    Build();
    EXPECT_EQ(course->pendingObstacles().size(), 5u);
    EXPECT_EQ(course->GetPreObstacle(), nullptr) << "nothing passed before the first arrival";
    EXPECT_EQ(&worldContainer->GetChild(worldContainer->childCount() - 1)->gameObject(),
              player->_PlayerObject.get())
        << "the character is drawn above the course";

    std::vector<eng::Ref<ObstacleObject>> passed;
    for (int arrival = 1; arrival <= 12; ++arrival) {
        const std::size_t pendingBefore = course->pendingObstacles().size();
        ObstacleObject* target = course->GetNextObstacle(); // a tap
        EXPECT_EQ(course->pendingObstacles().size(),
                  pendingBefore <= 4 ? pendingBefore + 5 : pendingBefore);
        EXPECT_EQ(target, course->pendingObstacles().front().get());
        EXPECT_LE(course->passedObstacles().size(), 4u) << "after the tap";
        course->SetNextObstacle(); // the arrival
        passed.emplace_back(target);
        EXPECT_EQ(course->GetPreObstacle(), target);
        EXPECT_LE(course->passedObstacles().size(), 5u);
        Step(1);
    }
    // Twelve arrivals, five kept: the seven oldest have left the course. They used to be
    // destroyed, and each batch made five new ones; now a retired obstacle waits, inactive, for
    // a later batch to lay it again, so none is destroyed and each is either waiting or back on
    // the course (ahead, or even passed again).
    const auto& kept = course->passedObstacles();
    const auto& pending = course->pendingObstacles();
    auto in = [](const auto& list, const eng::Ref<ObstacleObject>& obstacle) {
        return std::find(list.begin(), list.end(), obstacle) != list.end();
    };
    for (std::size_t i = 7; i < passed.size(); ++i)
        EXPECT_TRUE(in(kept, passed[i])) << "obstacle " << i;
    std::size_t laidAgain = 0;
    for (std::size_t i = 0; i < 7; ++i) {
        ASSERT_TRUE(passed[i]) << "obstacle " << i << " is kept";
        const bool back = in(pending, passed[i]) || in(kept, passed[i]);
        EXPECT_EQ(passed[i]->gameObject().activeSelf(), back)
            << "obstacle " << i << ": retired ones wait inactive, laid ones are shown";
        laidAgain += back ? 1 : 0;
    }
    EXPECT_GT(laidAgain, 0u) << "later batches take retired obstacles";
}

// A path of the fixture's spacing (300 up, at most 220 aside, times at most 1.1) holds at most
// eight dots; a run keeps nine pending and five passed obstacles, the paths between them and
// one path's dots taken back for the next: a bound that the length of the run does not move.
TEST_F(CourseTest, ALongRunHoldsAFewObstaclesAndTheirPathsWhateverItsLength) {
    Build();
    constexpr std::size_t kMostObstacles = 9 + ObstacleControl::MaxCountForRemove;
    constexpr std::size_t kMostDotsPerPath = 8;
    for (int arrival = 1; arrival <= 400; ++arrival) {
        course->GetNextObstacle();
        course->SetNextObstacle();
        Step(1);
        const std::size_t obstacles =
            eng::SceneObject::FindObjectsOfType<ObstacleObject>(true).size();
        ASSERT_LE(obstacles, kMostObstacles) << "arrival " << arrival;
        ASSERT_LE(Dots().size(), kMostDotsPerPath * (obstacles + 1)) << "arrival " << arrival;
    }
    std::size_t shown = 0;
    for (eng::SceneObject* dot : Dots())
        shown += dot->activeSelf() ? 1 : 0;
    EXPECT_LE(shown, kMostDotsPerPath * (kMostObstacles - 1)) << "only the laid paths show";
}

TEST(CoursePalette, EachDrawHasItsColoursAndCrazyModeItsOwnPattern) {
    struct Case {
        int draw;
        bool hell;
        const char *background, *inner, *outer, *pattern;
    };
    for (const Case& c :
         {Case{0, false, "#00305e", "#ffb600", "#005aff", ""},
          Case{1, false, "#005cd6", "#ba4694", "#ffb600", ""},
          Case{2, false, "#8d4694", "#ff9f00", "#0089d9", "Ingame/bg_patten02"},
          Case{2, true, "#00305e", "#ffb600", "#005aff", "Ingame/bg_patten_crazy"}}) {
        const auto p = ObstacleControl::PaletteFor(c.draw, c.hell);
        EXPECT_EQ(p.background, c.background) << c.draw;
        EXPECT_EQ(p.inner, c.inner) << c.draw;
        EXPECT_EQ(p.outer, c.outer) << c.draw;
        EXPECT_EQ(p.pattern, c.pattern) << c.draw;
    }
}

TEST_F(CourseTest, EveryPaletteRowIsDrawnAndColoursTheCameraTheRingsAndTheBackground) {
    balance.prob_2layer = 100;
    LoadBalance();
    Build();
    std::set<std::string> seen;
    for (std::uint64_t seed = 1; seed <= 40 && seen.size() < 3; ++seed) {
        eng::Random::Seed(seed);
        world().LoadSceneNow("PlayFieldTest");
        Step(1);
        int row = 0;
        while (row < 2 &&
               camera->backgroundColor != Dovr::ResourceUtils::HexToRgbColor(
                                              ObstacleControl::PaletteFor(row, false).background))
            ++row;
        const auto palette = ObstacleControl::PaletteFor(row, false);
        ASSERT_EQ(camera->backgroundColor, Dovr::ResourceUtils::HexToRgbColor(palette.background));
        EXPECT_EQ(course->innerColor(), Dovr::ResourceUtils::HexToRgbColor(palette.inner));
        EXPECT_EQ(course->outerColor(), Dovr::ResourceUtils::HexToRgbColor(palette.outer));
        ASSERT_EQ(background->sprite != nullptr, row == 2) << "only row 2 changes the pattern";
        if (row == 2) {
            EXPECT_EQ(background->sprite->name(), "bg_patten02");
        }
        ObstacleObject& first = *course->pendingObstacles().front();
        for (ObstacleCircle* arc : Arcs(first)) {
            const bool outer = arc->transform().parent()->gameObject().name() == "Outer";
            EXPECT_EQ(arc->_circleColor, outer ? course->outerColor() : course->innerColor());
        }
        seen.insert(std::string(palette.background));
    }
    EXPECT_EQ(seen.size(), 3u) << "rows 0, 1 and 2 all come up";
}

// The pattern goes to the scene's background, which is not the object the course is on.
TEST_F(CourseTest, CrazyModeTakesTheFirstColoursAndTheCrazyPattern) {
    UserDataManager::instance()->IsHellMode = true;
    LogCapture log;
    Build();
    EXPECT_EQ(log.Count("Image Empty"), 0);
    EXPECT_EQ(panel->GetComponent<eng::Image>(), nullptr);
    EXPECT_EQ(camera->backgroundColor, Dovr::ResourceUtils::HexToRgbColor("#00305e"));
    EXPECT_EQ(course->innerColor(), Dovr::ResourceUtils::HexToRgbColor("#ffb600"));
    ASSERT_NE(background->sprite, nullptr);
    EXPECT_EQ(background->sprite->name(), "bg_patten_crazy");
}

TEST_F(CourseTest, WithoutAMainCameraThePaletteIsSkippedAndTheCourseStillLaidOut) {
    withMainCamera = false;
    LogCapture log;
    Build();
    EXPECT_EQ(log.Count("\"Main Camera\"", eng::Log::Level::Error), 1);
    EXPECT_EQ(course->innerColor(), eng::Color::clear());
    EXPECT_EQ(course->outerColor(), eng::Color::clear());
    EXPECT_EQ(course->pendingObstacles().size(), 5u);
}

TEST_F(CourseTest, FailedObstacleCopiesAreLoggedAndLeftOutOfTheCourse) {
    eng::Templates::Register("Test/NoObstacle", [](eng::SceneObject&) {});
    for (const char* path : {"Test/Missing", "Test/NoObstacle"}) {
        obstacleTemplate = path;
        LogCapture log;
        Build();
        EXPECT_EQ(log.Count(path, eng::Log::Level::Error), 5) << path;
        EXPECT_TRUE(course->pendingObstacles().empty()) << path;
        EXPECT_EQ(course->GetNextObstacle(), nullptr);
        EXPECT_TRUE(Dots().empty());
    }
    // A tap then finds nothing to dash to and leaves the shark at rest.
    CoolDown();
    LogCapture log;
    Tap();
    EXPECT_EQ(log.Count("no obstacle to dash to", eng::Log::Level::Error), 1);
    EXPECT_EQ(PlayerState(), State::ReadyToMove);
}

// A gap written as 1e30 used to lay path dots for ever within one frame. The loader reads it as
// the widest gap the game plays, so a long course stays within reach step by step.
TEST_F(CourseTest, AGapOfOneETo30IsReadAsTheWidestAndTheCourseStaysWithinReach) {
    settings.erase("Gap_Between_Obstacles");
    LoadSettings();
    int adjusted = 0;
    auto table = Dovr::TableLoader::Parse(
        "#table SettingData\nuid\tvalue\nGap_Between_Obstacles\t1e30\n", "Setting.tsv",
        [](const std::string& problem) { ADD_FAILURE() << problem; },
        [&](const std::string&) { ++adjusted; });
    ASSERT_NE(table, nullptr);
    table->Init();
    EXPECT_EQ(adjusted, 1);
    constexpr float widest = 600;

    Build();
    std::vector<Vector3> positions;
    for (int arrival = 0; arrival < 200; ++arrival) {
        ObstacleObject* target = course->GetNextObstacle();
        ASSERT_NE(target, nullptr);
        positions.push_back(target->transform().localPosition());
        course->SetNextObstacle();
        Step(1);
    }
    for (std::size_t i = 1; i < positions.size(); ++i) {
        const Vector3 step = positions[i] - positions[i - 1];
        ASSERT_TRUE(std::isfinite(positions[i].x) && std::isfinite(positions[i].y)) << i;
        EXPECT_GT(step.y, 0) << i;
        EXPECT_LE(step.y, widest * 1.1f) << i;
        EXPECT_LE(std::abs(step.x), 220) << i;
    }
    // No path is longer than the widest step: a handful of dots each.
    const float longest = std::hypot(220.0f, widest * 1.1f);
    EXPECT_LE(Dots().size(), 205 * static_cast<std::size_t>(longest / 55 + 1));
}

// So far up that a 55-unit step is lost in the rounding of y, the cursor stands still: the path
// ends at its cap instead of laying dots for ever.
TEST_F(CourseTest, APathWhoseStepIsLostInRoundingStillEnds) {
    Build();
    const std::size_t before = Dots().size();
    course->MakeLine(*Place({0, 2e9f, 0}), *Place({0, 2e9f + 1024, 0}));
    EXPECT_LE(Dots().size() - before, 64u);
}

// The course makes the dots of every path it can hold when the run starts: a long run's
// arrivals lay and take back paths without making one (a dot made mid-run is a frame that
// allocates), with the widest sideways steps the draws allow.
TEST_F(CourseTest, ALongRunLaysItsPathsWithTheDotsMadeAtItsStart) {
    SetSetting("Gap_Between_Obstacles", 340); // the game's
    Build();
    ASSERT_FALSE(Dots().empty());
    const eng::Transform& layer = worldContainer->GetChild(0)->gameObject().transform();
    const int made = layer.childCount();
    for (int arrival = 1; arrival <= 200; ++arrival) {
        course->GetNextObstacle(); // a tap
        course->SetNextObstacle(); // the arrival
        Step(1);
        ASSERT_EQ(layer.childCount(), made) << "arrival " << arrival;
    }
}
