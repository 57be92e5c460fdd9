/*
 * Takes pictures of the run's HUD, plain and with the fever or hurry overlay, in languages 0 and
 * 1. BeginRun() brings a fresh scene to the same state for each picture: the opening charge is
 * waited out, then score, gauge and combo are set. The fever overlay is opened by the run's own
 * screens once the gauge is full, while the hurry overlay is created by the case.
 */
#include "DialogShotFixture.h"
#include "data/TableLoader.h"
#include "engine/app/Engine.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/TextMetrics.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/EffectTemplates.h"
#include "gameplay/PlayingGameManager.h"
#include "gameplay/PopupTemplates.h"
#include "storage/UserDataManager.h"
#include "support/TempDir.h"
#include "ui/DialogTemplates.h"
#include "ui/FeverDialog.h"
#include "ui/HudTemplates.h"
#include "ui/HurryDialog.h"
#include "ui/PlayGameDialog.h"
#include "ui/UIDialogManager.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace eng;

namespace {
class HudScreenshot : public dialogshots::DialogShotTest {
protected:
    // With TutoCheck at 1 the HUD goes straight into the run; at 0 it would ask for the tutorial
    // and hold the player back.
    void RegisterTemplates() override {
        (*UserDataManager::instance())[UserDataManager::UserDataType::TutoCheck] = 1;
        RegisterPopupTemplates();
        RegisterEffectTemplates();
        RegisterHudTemplates();
    }
    // A fresh scene in `language` with the HUD mid-run: a score, a half gauge, a combo.
    PlayGameDialog* BeginRun(int language) {
        Begin(language);
        auto* hud = UIDialogManager::instance()->CreateDialog<PlayGameDialog>();
        if (!hud) return nullptr;
        Frames(40); // the opening family step has settled
        (*PlayingGameManager::instance())[PlayingGameManager::DataType::GameScore] = 128;
        // Set after the wait, as the opening charge would still be moving the gauge before it.
        Gauge().SetFill(0.5f);
        PlayingGameManager::instance()->comboCount.SetValue(3);
        Frames(6);
        return hud;
    }
};
} // namespace

TEST_F(HudScreenshot, MidRunWithAScoreAndAHalfGauge) {
    for (int language : {0, 1}) {
        auto* hud = BeginRun(language);
        ASSERT_NE(hud, nullptr);
        Shoot(*hud, "PlayGameDialog", language);
    }
}

TEST_F(HudScreenshot, FeverOverlayOverTheHud) {
    for (int language : {0, 1}) {
        auto* hud = BeginRun(language);
        ASSERT_NE(hud, nullptr);
        Gauge().SetFill(1); // the run's screens open the overlay themselves
        // Half a second into the fever: the overlay is open and the gauge has begun to drain.
        Frames(30);
        auto* fever = Flow().feverDialog();
        ASSERT_NE(fever, nullptr);
        Shoot(*hud, "PlayGameDialog_fever", language);
        Shoot(*fever, "FeverDialog", language);
    }
}

TEST_F(HudScreenshot, HurryWarningOverTheHud) {
    for (int language : {0, 1}) {
        ASSERT_NE(BeginRun(language), nullptr);
        // Created directly, so no hurry has to be brought about in the play field.
        auto* hurry = UIDialogManager::instance()->CreateDialog<HurryDialog>();
        ASSERT_NE(hurry, nullptr);
        Frames(4);
        Shoot(*hurry, "HurryDialog", language);
    }
}
