/*
 * Tests keyframe playback by an Animator on a two-object scene, where one clip moves both the
 * animator's own object and a child found by its path. The fixture registers that clip in a
 * looping and a non-looping form and records the name of each state reported as ended. Tests start
 * a state, advance time and compare transforms or the Image with the values expected between keys.
 * Time adds up within a test, so an expectation depends on the steps before it.
 */
#include "engine/core/Log.h"
#include "engine/fx/Animator.h"
#include "engine/ui/Image.h"
#include "support/EngineFixture.h"

#include <memory>
#include <string>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
using Clip = AnimationClip;

Clip Slide(bool loop) {
    Clip c;
    c.loop = loop;
    Clip::Track self;
    // A track without a path drives the animator's own object.
    self.position = {{0, {0, 0, 0}}, {1, {100, 0, 0}}};
    Clip::Track body;
    body.path = "body";
    body.scale = {{0, {1, 1, 1}}, {0.5f, {2, 2, 1}}, {1, {1, 1, 1}}};
    body.rotation = {{0, 0}, {1, 90}};
    c.tracks = {self, body};
    return c;
}

class FxAnimatorTest : public EngineTest {
protected:
    FxAnimatorTest() {
        shark = SceneObject::Create("shark");
        body = SceneObject::Create("body", &shark->transform());
        animator = shark->AddComponent<Animator>();
        animator->states["shark_idle"] = Slide(true);
        animator->states["shark_die"] = Slide(false);
        animator->onStateEnd.Subscribe([this](const std::string& s) { ends.push_back(s); });
    }
    SceneObject* shark;
    SceneObject* body;
    Animator* animator;
    std::vector<std::string> ends;
};
} // namespace

TEST_F(FxAnimatorTest, PlaysANamedStateBetweenItsKeys) {
    animator->Play("shark_idle");
    EXPECT_EQ(animator->currentStateName(), "shark_idle");
    // A quarter of the way through: x is 100 * 0.25 = 25, rotation 90 * 0.25 = 22.5, and scale is
    // halfway to its 0.5 s key, 1.5.
    StepSeconds(0.25f);
    EXPECT_NEAR(shark->transform().localPosition().x, 25, 1e-3f);
    EXPECT_NEAR(body->transform().localScale().x, 1.5f, 1e-3f);
    EXPECT_NEAR(body->transform().localRotation(), 22.5f, 1e-3f);
}

TEST_F(FxAnimatorTest, LoopingStateWrapsAndOtherStatesHoldTheirEndAndTellItOnce) {
    animator->Play("shark_idle");
    StepSeconds(1.25f);
    EXPECT_NEAR(shark->transform().localPosition().x, 25, 1e-2f);
    EXPECT_TRUE(ends.empty());

    animator->Play("shark_die");
    StepSeconds(0.5f);
    EXPECT_NEAR(shark->transform().localPosition().x, 50, 1e-3f) << "starts from its beginning";
    // 0.5 + 1 = 1.5 s runs past the last key at 1 s, so x holds at 100, and the frames after the
    // end must not add a second entry.
    StepSeconds(1);
    EXPECT_NEAR(shark->transform().localPosition().x, 100, 1e-3f);
    EXPECT_EQ(ends, (std::vector<std::string>{"shark_die"}));
}

TEST_F(FxAnimatorTest, MissingStateIsLoggedAndTheCurrentOnePlaysOn) {
    animator->Play("shark_idle");
    LogCapture log;
    animator->Play("shark_dash");
    EXPECT_EQ(log.Count("shark_dash", Log::Level::Warning), 1);
    EXPECT_EQ(animator->currentStateName(), "shark_idle");
    StepSeconds(0.5f);
    EXPECT_NEAR(shark->transform().localPosition().x, 50, 1e-3f);
}

TEST_F(FxAnimatorTest, DefaultStateStartsAndPicturesAndColourDriveTheImage) {
    auto frame = [] { return std::make_shared<Sprite>(); };
    std::shared_ptr<Sprite> a = frame(), b = frame();
    auto* image = body->AddComponent<Image>();
    Clip blink;
    blink.loop = true;
    blink.length = 0.4f;
    Clip::Track t;
    t.path = "body";
    t.sprite = {{0, a}, {0.2f, b}};
    t.color = {{0, Color::white()}, {0.4f, Color::black()}};
    blink.tracks = {t};
    animator->states["blink"] = blink;
    animator->defaultState = "blink";
    Step();
    EXPECT_EQ(animator->currentStateName(), "blink");
    EXPECT_EQ(image->sprite, a);
    // About 0.25 s in, the picture keyed at 0.2 s shows and red has dropped to 1 - 0.25 / 0.4 =
    // 0.375.
    StepSeconds(0.25f);
    EXPECT_EQ(image->sprite, b);
    EXPECT_LT(image->color.r, 0.5f);
    StepSeconds(0.2f); // round again
    EXPECT_EQ(image->sprite, a);
}
