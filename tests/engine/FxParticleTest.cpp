/*
 * Tests the life cycle and motion of particle effects: when emission ends, when playing ends, how
 * particles change with age, and how random draws repeat. MakeBurst builds an emitter that is
 * already playing, and a test adjusts its fields before stepping the first frame, which emits the
 * opening burst. Emitting and playing are separate states: after its cycle a system goes on
 * playing while particles are alive.
 */
#include "engine/core/Random.h"
#include "engine/fx/ParticleSystem.h"
#include "support/EngineFixture.h"

#include <cmath>
#include <vector>

using namespace eng;
using testing_support::EngineTest;

namespace {
class FxParticleTest : public EngineTest {
protected:
    // A burst of `count` at the start of a short, non-looping cycle.
    ParticleSystem* MakeBurst(int count, float lifetime, SceneObject* parent = nullptr) {
        auto* o = SceneObject::Create("effect", parent ? &parent->transform() : nullptr);
        auto* ps = o->AddComponent<ParticleSystem>();
        ps->duration = 0.1f;
        ps->bursts = {{0, count}};
        // Equal ends of the range give each particle the same lifetime, so a test can tell when
        // the last one dies.
        ps->startLifetime = {lifetime, lifetime};
        return ps;
    }
};
} // namespace

TEST_F(FxParticleTest, BurstStopsPlayingOnceItsLastParticleDies) {
    auto* ps = MakeBurst(10, 0.5f);
    EXPECT_TRUE(ps->isPlaying()) << "plays as soon as it is created active";
    Step();
    EXPECT_EQ(ps->particles().size(), 10u);
    StepSeconds(0.4f);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting()) << "one cycle of 0.1 s";
    StepSeconds(0.2f);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->particles().empty());
}

TEST_F(FxParticleTest, LoopingEmitterPlaysUntilStoppedThenRunsOut) {
    auto* ps = MakeBurst(0, 0.5f);
    ps->loop = true;
    ps->duration = 1;
    ps->bursts = {{0.5f, 3}};
    ps->rateOverTime = 20;
    // Long enough for the count to settle: 20 per second * 0.5 s of life = 10, and of the bursts
    // at 0.5, 1.5 and 2.5 s just the last can still count.
    StepSeconds(3);
    EXPECT_TRUE(ps->isEmitting());
    // 0.5 s of steady rate plus one burst per cycle alive at once.
    EXPECT_NEAR(static_cast<double>(ps->particles().size()), 10 + 3, 2);
    ps->Stop();
    EXPECT_TRUE(ps->isPlaying()) << "live particles run out their lives";
    StepSeconds(0.6f);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(FxParticleTest, LongFrameStillEmitsEveryBurstOfTheCycle) {
    auto* ps = MakeBurst(4, 5);
    ps->duration = 0.5f;
    ps->bursts = {{0, 4}, {0.25f, 2}, {0.5f, 1}};
    // The two frames cover 0.67 s, more than the whole cycle: 4 + 2 + 1 = 7, including the burst
    // that falls exactly on the cycle's end. The 5 s lifetime keeps them all alive to be counted.
    Step(1, 1.0f / 3);
    Step(1, 1.0f / 3);
    EXPECT_EQ(ps->particles().size(), 7u);
    EXPECT_FALSE(ps->isEmitting());
}

TEST_F(FxParticleTest, ParticlesFallTurnAndChangeOverTheirLifeInTheParentsSpace) {
    auto* parent = SceneObject::Create("parent");
    auto* ps = MakeBurst(1, 1, parent);
    ps->transform().SetLocalPosition({10, 20, 0});
    ps->startSpeed = {0, 0};
    ps->gravity = {0, -100, 0};
    ps->startSize = {40, 40};
    ps->endSizeScale = 0.5f;
    ps->endColor = {1, 1, 1, 0};
    ps->rotationSpeed = {90, 90};
    Step();                                          // emitted at the emitter
    ps->transform().SetLocalPosition({500, 500, 0}); // the emitter moves on; its particle stays
    // Halfway through a 1 s life: size goes from 40 towards 20 and is 30, alpha is 0.5, rotation
    // is 90 * 0.5 = 45, and the fall is 12.5, from 20 to 7.5.
    StepSeconds(0.5f);
    ASSERT_EQ(ps->particles().size(), 1u);
    const Particle& p = ps->particles()[0];
    EXPECT_NEAR(p.age, 0.5f, 1e-4f);
    EXPECT_NEAR(p.position.x, 10, 1e-4f);
    EXPECT_NEAR(p.position.y, 20 - 0.5f * 100 * 0.25f, 0.5f);
    EXPECT_NEAR(p.velocity.y, -50, 1e-3f);
    EXPECT_NEAR(p.size, 30, 1e-3f);
    EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
    EXPECT_NEAR(p.rotation, 45, 1e-3f);
}

TEST_F(FxParticleTest, DrawsStayInTheirRangesAndRepeatWithTheSameSeed) {
    auto run = [this](std::uint64_t seed) {
        // Seeded before the step that emits, so that the burst's draws follow from the seed.
        Random::Seed(seed);
        auto* ps = MakeBurst(50, 2);
        ps->startSpeed = {100, 200};
        ps->direction = 90;
        // Half the spread lies on each side of the direction: 90 - 30 = 60 up to 90 + 30 = 120
        // degrees.
        ps->spread = 60;
        ps->shapeRadius = 5;
        Step();
        std::vector<Vector3> velocities;
        for (const auto& p : ps->particles()) {
            float speed = p.velocity.magnitude();
            float angle = std::atan2(p.velocity.y, p.velocity.x) * math::Rad2Deg;
            EXPECT_GE(speed, 100 - 1e-3f);
            EXPECT_LE(speed, 200 + 1e-3f);
            EXPECT_GE(angle, 60 - 1e-3f);
            EXPECT_LE(angle, 120 + 1e-3f);
            EXPECT_LE(p.position.magnitude(), 5 + 1e-3f);
            velocities.push_back(p.velocity);
        }
        SceneObject::Destroy(&ps->gameObject());
        return velocities;
    };
    auto first = run(7);
    EXPECT_EQ(first, run(7));
    EXPECT_NE(first, run(8));
}

TEST_F(FxParticleTest, ReactivatedEffectStartsAfreshLikeAPooledInstance) {
    auto* ps = MakeBurst(5, 0.5f);
    Step();
    ps->gameObject().SetActive(false); // back to its pool early
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->particles().empty());
    ps->gameObject().SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    Step();
    EXPECT_EQ(ps->particles().size(), 5u);

    // The flag counts at activation, so it does not disturb the effect now playing; switching the
    // object off and on shows it, and Play then starts the effect by hand.
    ps->playOnAwake = false;
    StepSeconds(1);
    ps->gameObject().SetActive(false);
    ps->gameObject().SetActive(true);
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
}
