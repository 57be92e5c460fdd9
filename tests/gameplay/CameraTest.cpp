/*
 * Checks how the world container moves so that the player stays framed: first the pure arithmetic
 * of CameraControl, then a built scene stepped frame by frame. The scene tests set the shark's
 * position or the fever flags, step the world and read the container's local position. Each step
 * covers a fraction of the remaining distance, so long runs settle on the target and single steps
 * expose the factor.
 */
#include "PlayFieldFixture.h"
#include "engine/core/Log.h"

using namespace playfield;
using eng::Vector3;

namespace {
class CameraTest : public PlayFieldTest {
protected:
    CameraTest() { withCameraControl = true; }

    // Builds the scene with the container standing at local z = 5 when the follow starts.
    void BuildWithContainerZ() {
        eng::World::RegisterScene("PlayFieldTest", [this] {
            Populate();
            // This must follow Populate, since worldContainer is used here, and precede the first
            // step, so that the follow finds a depth of 5 to keep.
            worldContainer->SetLocalPosition({0, 0, 5});
        });
        world().LoadSceneNow("PlayFieldTest");
        Step(1);
    }
    Vector3 Container() const { return worldContainer->localPosition(); }
};
} // namespace

TEST(CameraFollow, TheFactorIsTheFrameTimeSquaredTimesThreeOrFiveHundred) {
    struct Case {
        float dt;
        bool fever;
        float factor;
    };
    // At 1/60 s the factor is 300/3600, about 0.083. A fever frame of 1/3 s would give 500/9,
    // about 55, so it is capped at 1 and cannot overshoot the target.
    for (const Case& c :
         {Case{1.0f / 60, false, 300.0f / 3600}, Case{1.0f / 60, true, 500.0f / 3600},
          Case{1.0f / 30, false, 300.0f / 900}, Case{1.0f / 30, true, 500.0f / 900},
          Case{0, false, 0}, Case{1.0f / 3, true, 1}}) {
        EXPECT_NEAR(CameraControl::FollowFactor(c.dt, c.fever), c.factor, 1e-4f)
            << "dt " << c.dt << " fever " << c.fever;
    }
}

TEST(CameraFollow, TheTargetKeepsThePlayerFourHundredBelowOrCentredInAFever) {
    struct Case {
        bool fever, preEnd;
        Vector3 target;
    };
    // The container moves opposite to the player: y 2000 gives -(2000 + 400), or -(2000 + 1) in a
    // fever. The player's z of 7 is ignored.
    for (const Case& c : {Case{false, false, {-100, -2400, 0}}, Case{true, false, {-100, -2001, 0}},
                          Case{true, true, {-100, -2400, 0}}}) {
        EXPECT_EQ(CameraControl::FollowTarget({100, 2000, 7}, c.fever, c.preEnd), c.target)
            << "fever " << c.fever << " last second " << c.preEnd;
    }
}

TEST_F(CameraTest, TheWorldSlidesInFromAboveAndGlidesAfterThePlayerKeepingItsDepth) {
    BuildWithContainerZ();
    // The first step places the container at z 0; the depth of 5 returns with the next moving
    // frame.
    EXPECT_EQ(Container(), Vector3(0, 1000, 0)) << "the first step";
    Shark().SetLocalPosition({100, 2000, 0});
    Step(1, 1.0f / 60);
    const float f = 300.0f / 3600;
    EXPECT_NEAR(Container().x, 0 + (-100 - 0) * f, 1e-3f);
    EXPECT_NEAR(Container().y, 1000 + (-2400 - 1000) * f, 1e-2f);
    EXPECT_EQ(Container().z, 5);

    const Vector3 paused = Container();
    Step(10, 0);
    EXPECT_EQ(Container(), paused) << "no frame time, no movement";

    player->_PlayerObject->SetActive(false); // hidden players are followed all the same
    StepSeconds(20, 1.0f / 30);
    EXPECT_NEAR(Container().x, -100, 1e-2f);
    EXPECT_NEAR(Container().y, -2400, 1e-2f);
}

TEST_F(CameraTest, AFeverCentresThePlayerUntilItsLastSecondWithTheFeverFactor) {
    BuildWithContainerZ();
    Shark().SetLocalPosition({0, 0, 0});
    StepSeconds(20, 1.0f / 30);
    ASSERT_NEAR(Container().y, -400, 1e-2f);
    run().IsFever = true;
    Step(1, 1.0f / 60);
    const float fever = 500.0f / 3600;
    EXPECT_NEAR(Container().y, -400 + (-1 + 400) * fever, 1e-2f);
    StepSeconds(20, 1.0f / 30);
    ASSERT_NEAR(Container().y, -1, 1e-2f);
    run().feverPreEnd = true;
    Step(1, 1.0f / 60);
    // From -1 towards -400 at 500/3600 lands near -56.4; the normal factor would give about -34.
    EXPECT_NEAR(Container().y, -1 + (-400 + 1) * fever, 1e-2f) << "back to 400, at 500";
    run().IsFever = false;
    const float y = Container().y;
    Step(1, 1.0f / 60);
    EXPECT_NEAR(Container().y, y + (-400 - y) * (300.0f / 3600), 1e-2f);
}

TEST_F(CameraTest, WithoutAPlayerTheFollowIsLoggedAndTheWorldLeftAlone) {
    UseCharacterTemplate("");
    // The capture must exist before the build, because the error is logged during it.
    eng::LogCapture log;
    BuildWithContainerZ();
    EXPECT_EQ(log.Count("CameraControl", eng::Log::Level::Error), 1);
    Step(10);
    EXPECT_EQ(Container(), Vector3(0, 0, 5));
}
