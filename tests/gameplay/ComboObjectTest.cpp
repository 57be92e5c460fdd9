#include "gameplay/ComboObject.h"

#include "engine/core/Time.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <string>

using namespace eng;
using testing_support::EngineTest;

namespace {
constexpr float kStartSize = 100;

class ComboObjectTest : public EngineTest {
protected:
    ComboObject* combo = Make();
    Text& text = *combo->txt;

    static ComboObject* Make() {
        auto* object = SceneObject::Create("combo");
        object->SetActive(false); // a pool keeps its pop-ups hidden until an arrival
        auto* label = object->AddComponent<Text>();
        label->fontSize = kStartSize;
        auto* c = object->AddComponent<ComboObject>();
        c->txt = label;
        return c;
    }
    // The size the number shows at. The fade shrinks it by scale: the text's own font size
    // and content stay put, so the glyphs are laid out once per number, not once per frame.
    float Shown() const { return text.fontSize * text.transform().localScale().x; }
    struct Fade {
        float smallestSize = kStartSize;
        int frames = 0;           // frames after the activation until it hid itself
        bool textChanged = false; // the font size or content moved during the fade
    };
    // Shows the pop-up and runs frames of `dt` until it hides itself.
    Fade Show(float dt, int score) {
        Step(1, dt); // the frame time the first step sees
        combo->gameObject().SetActive(true);
        combo->SetData(score);
        Fade fade;
        while (combo->gameObject().activeSelf() && fade.frames < 1000) {
            fade.smallestSize = std::min(fade.smallestSize, Shown());
            fade.textChanged |= text.fontSize != kStartSize || text.text != std::to_string(score);
            Step(1, dt);
            ++fade.frames;
        }
        return fade;
    }
};
} // namespace

TEST_F(ComboObjectTest, FadesInAboutASecondLosingAPointPerFrameThenRestoresItsLook) {
    for (float fps : {60.0f, 30.0f}) {
        SCOPED_TRACE(fps);
        Fade fade = Show(1 / fps, 12);
        EXPECT_NEAR(kStartSize - fade.smallestSize, fps, 2) << "one point per frame";
        EXPECT_NEAR(fade.frames / fps, 1.0f, 2 / fps) << "alpha falls by the frame time";
        EXPECT_FALSE(fade.textChanged);
        EXPECT_FALSE(combo->gameObject().activeSelf());
        EXPECT_EQ(text.fontSize, kStartSize);
        EXPECT_EQ(text.transform().localScale(), Vector3::one());
        EXPECT_EQ(text.color, Color::white());
        EXPECT_EQ(text.text, "12");
    }
}

TEST_F(ComboObjectTest, FirstStepRunsOnActivationBeforeTheOwnerSetsTheNumber) {
    Step(1, 1 / 60.0f);
    combo->gameObject().SetActive(true);
    EXPECT_FLOAT_EQ(Shown(), kStartSize - 1);
    EXPECT_NEAR(text.color.a, 1 - 1 / 60.0f, 1e-6);
    EXPECT_EQ(text.color.r, 1) << "only the alpha falls";
}

TEST_F(ComboObjectTest, WhileTheGameStandsStillItShrinksToOnePointAndWaits) {
    Time::SetTimeScale(0);
    Step(1);
    combo->gameObject().SetActive(true);
    Step(150);
    EXPECT_FLOAT_EQ(Shown(), 1) << "never below 1";
    EXPECT_EQ(text.color.a, 1);
    EXPECT_TRUE(combo->gameObject().activeSelf());
    Time::SetTimeScale(1);
    StepSeconds(1.1f);
    EXPECT_FALSE(combo->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(Shown(), kStartSize);
}
