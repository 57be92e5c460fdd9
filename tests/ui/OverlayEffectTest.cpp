#include "DialogShotFixture.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/EffectTemplates.h"
#include "gameplay/PopupTemplates.h"
#include "ui/FeverDialog.h"
#include "ui/HudTemplates.h"
#include "ui/UIDialogManager.h"

#include <gtest/gtest.h>

namespace {
class OverlayEffect : public dialogshots::DialogShotTest {
protected:
    void RegisterTemplates() override {
        RegisterEffectTemplates();
        RegisterPopupTemplates();
        RegisterHudTemplates();
    }
};

// The fever overlay brings its effect: it emits for as long as the overlay is open, however
// long the fever lasts, and goes with the overlay.
TEST_F(OverlayEffect, TheFeverOverlayKeepsItsEffectGoingWhileItIsOpen) {
    Begin(0);
    auto* fever = UIDialogManager::instance()->CreateDialog<FeverDialog>();
    ASSERT_NE(fever, nullptr);
    ASSERT_NE(fever->feverPos, nullptr);
    Frames(5 * 60);
    auto* aura = fever->feverPos->gameObject().GetComponentInChildren<eng::ParticleSystem>();
    ASSERT_NE(aura, nullptr) << "no effect under the overlay";
    EXPECT_TRUE(aura->isEmitting()) << "still going five seconds in";
    EXPECT_FALSE(aura->particles().empty());
}
} // namespace
