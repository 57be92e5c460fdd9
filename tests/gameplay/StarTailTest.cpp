/*
 * Follows a star tail from an entered obstacle to the fever gauge under steady frames, slow frames
 * and with its obstacle destroyed. The tail must stay out of its pool for the whole flight,
 * although its own sparks run out sooner, and must go back once it lands.
 */
#include "PlayFieldFixture.h"
#include "gameplay/EffectManager.h"
#include "gameplay/EffectTemplates.h"

using namespace playfield;
using eng::Vector3;

namespace {
// The star tail as the game makes it: its sparks stop well before a flight ends.
class StarTailTest : public PlayFieldTest {
protected:
    static constexpr Vector3 kFeverMarker{300, 600, 0};

    // The base constructor has already registered a startail lasting 100 s; these templates come
    // after it, so the short-lived one is tested.
    StarTailTest() { RegisterEffectTemplates(); }

    eng::SceneObject* FlyingTail() const {
        for (auto* ps : eng::SceneObject::FindObjectsOfType<eng::ParticleSystem>()) {
            if (ps->gameObject().name() == "startail") return &ps->gameObject();
        }
        return nullptr;
    }
};
} // namespace

// However the flight goes, the tail is not taken back before it lands at the gauge.
TEST_F(StarTailTest, TheTailStaysOutUntilItLandsAtTheFeverGauge) {
    struct Case {
        const char* name;
        bool destroyObstacle;
        float dt;
    };
    for (const Case& c :
         {Case{"steady frames", false, 1.0f / 60}, Case{"slow frames", false, 1.0f / 20},
          Case{"obstacle destroyed at once", true, 1.0f / 60}}) {
        SCOPED_TRACE(c.name);
        Build();
        EffectManager::instance()->InitEffectManager();
        run().comboCount.SetValue(10);
        ObstacleObject* obstacle = Next();
        obstacle->SuccesToEnter();
        eng::SceneObject* tail = FlyingTail();
        ASSERT_NE(tail, nullptr);
        // The tail is already out by now, so its flight must not lean on the obstacle it came
        // from.
        if (c.destroyObstacle) eng::SceneObject::Destroy(&obstacle->gameObject());

        float flown = 0;
        while (tail->activeSelf() && flown < 10) {
            // One of the pool's ten is in flight, which leaves nine idle. The 10 s cap keeps a
            // tail that does not land from looping forever.
            ASSERT_EQ(EffectManager::instance()->IdleCount("startail"), 9u)
                << "taken back in flight at " << flown << " s";
            Step(1, c.dt);
            flown += c.dt;
        }
        EXPECT_FALSE(tail->activeSelf()) << "still flying after 10 s";
        EXPECT_GT(flown, 2.1f) << "the sparks' own cycle is shorter than a flight";
        EXPECT_LT((tail->transform().position() - kFeverMarker).magnitude(), 0.1f);
        EXPECT_EQ(EffectManager::instance()->IdleCount("startail"), 10u) << "back in its pool";
        EXPECT_FALSE(tail->GetComponent<eng::ParticleSystem>()->loop)
            << "pooled as it was made, its sparks ending by themselves";
    }
}
