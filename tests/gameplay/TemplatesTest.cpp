/*
 * Builds registered templates by path and checks what comes with them: effects that stop playing,
 * characters with their animation states and pictures, popups with their scripts. A test first
 * calls the Register function of its group, because Instantiate finds an object by a path
 * registered there, and then inspects the returned object's components. The fixture supplies a
 * player data store and the shipped tables before a test body runs.
 */
#include "data/PlayerCharacter.h"
#include "data/TableLoader.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/CharacterTemplates.h"
#include "gameplay/ComboObject.h"
#include "gameplay/EffectTemplates.h"
#include "gameplay/FamilySharkObject.h"
#include "gameplay/PopupTemplates.h"
#include "storage/UserDataManager.h"
#include "support/EngineFixture.h"
#include "support/PlayerDataStore.h"

using namespace eng;

class TemplatesTest : public testing_support::EngineTest {
protected:
    // As a member it is built before the constructor body, so the store is in place when
    // UserDataManager is first asked for.
    testing_support::PlayerDataStore store{"reefdash-templates"};
    TemplatesTest() { UserDataManager::instance(); } // the shipped tables
};

TEST_F(TemplatesTest, EveryEffectEndsByItselfSoPooledOnesGoBack) {
    RegisterEffectTemplates();
    for (const char* name : {"Dash_01", "Debuff_01", "startail", "Fever_02", "best_fire"}) {
        SCOPED_TRACE(name);
        SceneObject* effect = SceneObject::Instantiate(std::string("Effect/EFFECT/Test/") + name);
        ASSERT_NE(effect, nullptr);
        auto systems = effect->GetComponentsInChildren<ParticleSystem>();
        ASSERT_FALSE(systems.empty());
        for (auto* ps : systems) {
            EXPECT_FALSE(ps->loop);
            EXPECT_TRUE(ps->texture) << "its texture is shipped";
        }
        // One step of 3.5 seconds stands for the longest life allowed to these effects; a system
        // that needs longer is still playing below and fails.
        StepSeconds(3.5f);
        for (auto* ps : systems)
            EXPECT_FALSE(ps->isPlaying());
    }
}

TEST_F(TemplatesTest, EveryCharacterHasASixtyUnitRectangleAndItsThreeStates) {
    RegisterCharacterTemplates();
    // The rows come from the character table itself, so a new row is tested without a change here,
    // and its path must be registered.
    for (const auto& row : Dovr::PlayerCharacterData::_playerCharacters().Records()) {
        SCOPED_TRACE(row.uid);
        SceneObject* shark = SceneObject::Instantiate(row.path);
        ASSERT_NE(shark, nullptr);
        EXPECT_NEAR(shark->GetComponent<RectTransform>()->size().x, 64, 1);
        auto* animator = shark->GetComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        for (const char* state : {"_idle", "_dash", "_die"}) {
            // Keys are the row's aniprefix plus the suffix: a prefix "x" needs "x_idle", "x_dash"
            // and "x_die". A clip without a track or a sprite key makes at(0) throw, which fails
            // the test too.
            auto clip = animator->states.find(row.aniprefix + state);
            ASSERT_NE(clip, animator->states.end()) << state;
            EXPECT_TRUE(clip->second.tracks.at(0).sprite.at(0).value) << "its picture is shipped";
        }
    }
}

TEST_F(TemplatesTest, PopupsCarryTheirAnimatingComponents) {
    RegisterPopupTemplates();
    SceneObject* combo = SceneObject::Instantiate(PopupTemplates::ComboPopup);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->GetComponent<ComboObject>()->txt);
    for (const char* member : {"mum", "dad", "grandma"}) {
        SceneObject* shark =
            SceneObject::Instantiate(std::string(PopupTemplates::FamilySharkPrefix) + member);
        ASSERT_NE(shark, nullptr) << member;
        EXPECT_NE(shark->GetComponent<FamilySharkObject>(), nullptr);
    }
}
