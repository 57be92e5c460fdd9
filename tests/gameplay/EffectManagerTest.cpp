/*
 * Exercises the effect pools through the life of an instance: preloaded hidden, handed out active
 * under a parent, and returned to the idle count when its particles end or it is switched off. The
 * fixture registers a short puff under several effect names and supplies the canvas that receives
 * effects requested without a parent. Tests then watch the idle count alongside the instance's
 * active state.
 */
#include "gameplay/EffectManager.h"

#include "engine/core/Log.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/resources/Templates.h"
#include "engine/ui/Canvas.h"
#include "gameplay/PlayGameStaticData.h"
#include "support/EngineFixture.h"

#include <string>

using namespace eng;
using testing_support::EngineTest;

namespace {
// A puff that ends by itself about half a second after it starts; its emitter sits below the
// instance's root, as effect templates have it.
void BuildPuff(SceneObject& root) {
    auto* emitter = SceneObject::Create("particles", &root.transform());
    auto* ps = emitter->AddComponent<ParticleSystem>();
    ps->duration = 0.2f;
    // Three particles burst at time 0 and live 0.3 s, so nothing is left well before the 0.6 s the
    // tests wait.
    ps->bursts = {{0, 3}};
    ps->startLifetime = {0.3f, 0.3f};
}

class EffectManagerTest : public EngineTest {
protected:
    // Declared before effects so that the templates and the canvas are in place by the time the
    // manager is first fetched.
    SceneObject* effectCanvas = MakeCanvas();
    EffectManager& effects = *EffectManager::instance();

    // Registered as the play scene registers its effect canvas.
    static SceneObject* MakeCanvas() {
        for (const char* name : {"TestPuff", "startail", "Fever_02", "Debuff_01"})
            Templates::Register(std::string(EffectManager::FILE_PATH) + name, BuildPuff);
        auto* canvas = SceneObject::Create("EffectCanvas");
        canvas->AddComponent<Canvas>();
        SceneObject::Create("PlayGameStaticData")
            ->AddComponent<PlayGameStaticData>()
            ->effectCanvas = &canvas->transform();
        return canvas;
    }
    SceneObject* Get(Transform* parent = nullptr) { return effects.GetEffect("TestPuff", parent); }
    std::size_t Idle() const { return effects.IdleCount("TestPuff"); }
};
} // namespace

TEST_F(EffectManagerTest, PooledInstancesWaitHiddenAndComeBackWhenTheirParticlesEnd) {
    effects.PreLoadEffect("TestPuff", 3);
    EXPECT_EQ(Idle(), 3);
    SceneObject* effect = Get();
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(effect->activeSelf());
    EXPECT_EQ(effect->parentObject(), effectCanvas);
    EXPECT_EQ(Idle(), 2);
    // Ten default frames are about 0.17 s, short of the 0.3 s particle life, so the instance must
    // still be out.
    Step(10);
    EXPECT_TRUE(effect->activeSelf()) << "still playing";
    StepSeconds(0.6f);
    EXPECT_FALSE(effect->activeSelf());
    EXPECT_EQ(Idle(), 3);
}

TEST_F(EffectManagerTest, AnEarlyDeactivationReturnsTheInstanceAtOnceAndOnlyOnce) {
    effects.PreLoadEffect("TestPuff", 1);
    SceneObject* effect = Get();
    effect->SetActive(false); // as the star tail does when it lands
    EXPECT_EQ(Idle(), 1);
    // The deactivation has already queued the instance, so these two explicit returns must change
    // nothing; a duplicate entry would let two callers share one object.
    effects.SetContainer("TestPuff", effect);
    effects.SetContainer("TestPuff", effect);
    EXPECT_EQ(Idle(), 1) << "never queued twice";
    EXPECT_EQ(Get(), effect);
    EXPECT_TRUE(effect->activeSelf());
}

TEST_F(EffectManagerTest, AnEmptyOrUnknownPoolGivesNothing) {
    effects.PreLoadEffect("TestPuff", 1);
    ASSERT_NE(Get(), nullptr);
    // An exhausted pool does not grow: one was preloaded and is in use, so callers must be ready
    // for null.
    EXPECT_EQ(Get(), nullptr) << "every instance is out";
    EXPECT_EQ(effects.GetEffect("Nope", nullptr), nullptr);
}

TEST_F(EffectManagerTest, GetEffectMovesTheInstanceUnderTheGivenParent) {
    effects.PreLoadEffect("TestPuff", 1);
    auto* holder = SceneObject::Create("obstacle");
    EXPECT_EQ(Get(&holder->transform())->parentObject(), holder);
}

TEST_F(EffectManagerTest, AMissingEffectIsLoggedOnceAndMakesNoPool) {
    LogCapture log;
    effects.PreLoadEffect("Nope", 5);
    // Five were asked for but one error is logged. The count is read before the calls below, which
    // could log more.
    EXPECT_EQ(log.Count("####> Effect Null !!!!"), 1) << "the preload stops at the first failure";
    EXPECT_EQ(effects.CreateEffect("Nope"), nullptr);
    EXPECT_EQ(effects.GetEffect("Nope", nullptr), nullptr);
}

TEST_F(EffectManagerTest, AnInstanceDestroyedWithItsHolderIsNeverHandedOut) {
    effects.PreLoadEffect("TestPuff", 2);
    auto* holder = SceneObject::Create("obstacle");
    Get(&holder->transform());
    SceneObject::Destroy(holder);
    // Destruction is deferred, so a step lets it finish. Of the two preloaded, one dies with its
    // holder and is not replaced: one remains idle, and after it is taken the pool yields null.
    Step(1);
    EXPECT_EQ(Idle(), 1);
    SceneObject* other = Get();
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->IsDestroyPending());
    EXPECT_EQ(Get(), nullptr);
}

TEST_F(EffectManagerTest, InitEffectManagerRefillsTheRunPoolsFromEmpty) {
    // The second round shows that a refill replaces the earlier contents: the counts stay at 10,
    // 10 and 3 instead of doubling.
    for (int round = 0; round < 2; ++round) {
        effects.InitEffectManager();
        EXPECT_EQ(effects.IdleCount("startail"), 10);
        EXPECT_EQ(effects.IdleCount("Fever_02"), 10);
        EXPECT_EQ(effects.IdleCount(EffectManager::BOUNCE_PUFF), 3);
    }
}
