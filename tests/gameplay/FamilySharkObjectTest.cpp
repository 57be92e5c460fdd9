/*
 * Follows a shark from activation until it hides itself, checking how far it swims, where it ends
 * and how long it takes at two frame rates. Activation itself already moves the shark by one
 * frame, which decides the order of calls in both tests.
 */
#include "gameplay/FamilySharkObject.h"

#include "support/EngineFixture.h"

#include <algorithm>

using namespace eng;
using testing_support::EngineTest;

namespace {
class FamilySharkObjectTest : public EngineTest {
protected:
    FamilySharkObject* shark = Make();

    static FamilySharkObject* Make() {
        auto* object = SceneObject::Create("shark");
        object->SetActive(false);
        return object->AddComponent<FamilySharkObject>();
    }
    Vector3 position() const { return shark->transform().localPosition(); }
};
} // namespace

TEST_F(FamilySharkObjectTest, SwimsAcrossAndBackThenVanishesAfterAboutOnePointEightSeconds) {
    for (float fps : {60.0f, 30.0f}) {
        SCOPED_TRACE(fps);
        const float dt = 1 / fps, oneFrame = FamilySharkObject::MOVE_SPEED * dt;
        shark->transform().SetLocalPosition({});
        shark->MoveDir = {1, 0, 0};
        // The move made on activation uses the latest frame time, so one step at this rate has to
        // come first.
        Step(1, dt);
        shark->gameObject().SetActive(true);
        float farthest = 0;
        int frames = 0;
        // The frame limit ends the loop if the shark never hides.
        while (shark->gameObject().activeSelf() && frames < 1000) {
            farthest = std::max(farthest, position().x);
            Step(1, dt);
            ++frames;
        }
        EXPECT_NEAR(farthest, 225, oneFrame + 1);
        EXPECT_NEAR(position().x, 0, oneFrame + 1) << "back near its start";
        EXPECT_EQ(position().y, 0);
        EXPECT_NEAR(frames * dt, 1.8f, 2 * dt);
        EXPECT_EQ(shark->MoveDir, Vector3(1, 0, 0)) << "turned twice";
    }
}

TEST_F(FamilySharkObjectTest, ADirectionSetAfterActivationShowsOneFrameOfTheOldOne) {
    shark->MoveDir = {-1, 0, 0};
    Step(1);
    shark->gameObject().SetActive(true);
    shark->MoveDir = {1, 0, 0};
    const float oneFrame = FamilySharkObject::MOVE_SPEED / 60;
    EXPECT_NEAR(position().x, -oneFrame, 1e-3);
    Step(10);
    // One frame backwards on activation and ten forwards leave it nine frames ahead.
    EXPECT_NEAR(position().x, 9 * oneFrame, 1e-2);
}
