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
constexpr const char* kScene = "HudShotScene";

void Stretch(SceneObject& o) {
    auto* rect = o.AddComponent<RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
}

void Picture(const char* path, Transform* parent, Vector2 at, Vector2 size, Color tint) {
    auto* o = SceneObject::Create(path, parent);
    auto* rect = o->AddComponent<RectTransform>();
    rect->anchoredPosition = at;
    rect->sizeDelta = size;
    auto* image = o->AddComponent<Image>();
    image->sprite = Resources::Load<Sprite>(path);
    image->color = tint;
}

// A play-field-like picture under the three dialog canvases: the pattern, obstacles, the shark.
void BuildScene() {
    int order = 0;
    for (const char* name : {"Canvas", "TopCanvas", "EffectCanvas"}) {
        auto* canvas = SceneObject::Create(name);
        Stretch(*canvas);
        canvas->AddComponent<eng::Canvas>()->sortingOrder = 10 * order++;
    }
    Transform* field = &SceneObject::Find("Canvas")->transform();
    auto* bg = SceneObject::Create("PlayField", field);
    Stretch(*bg);
    bg->AddComponent<Image>()->sprite = Resources::Load<Sprite>("Ingame/bg_patten01");
    const Color ring = {0.25f, 0.76f, 1, 1};
    Picture("Ingame/ingame_circle02", field, {40, 120}, {270, 270}, ring);
    Picture("Ingame/ingame_circle01", field, {40, 120}, {200, 200}, Color::white());
    Picture("Ingame/star_icon", field, {40, 120}, {70, 70}, Color::white());
    Picture("Ingame/ingame_circle01", field, {-30, -370}, {200, 200}, ring);
    Picture("Character/shark_coral", field, {-30, -370}, {64, 64}, Color::white());
}

// Draws the HUD and its two overlays offscreen in both languages with the game's font, checks
// that no text runs out of its rectangle, and with $REEFDASH_SHOTS set leaves each frame there
// as <Dialog>_<lang>.png for people to look at.
class HudScreenshot : public ::testing::Test {
protected:
    testing_support::TempDir dir{"reefdash-hud-shots"};
    std::unique_ptr<Engine> engine;
    OffscreenBackend* backend = nullptr;

    void SetUp() override {
        auto made = OffscreenBackend::Create(720, 1280);
        if (!made) GTEST_SKIP() << "no offscreen backend";
        backend = made.get();
        engine = std::make_unique<Engine>(std::move(made));
        PlayerPrefs::Open(dir / "prefs.db");
        (*UserDataManager::instance())[UserDataManager::UserDataType::TutoCheck] = 1;
        RegisterDialogFrameworkTemplates();
        RegisterPopupTemplates();
        RegisterEffectTemplates();
        RegisterHudTemplates();
        World::RegisterScene(kScene, BuildScene);
    }
    void TearDown() override {
        if (!engine) return;
        Time::SetTimeScale(1);
        engine.reset();
        PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
    }
    // A fresh scene in `language` with the HUD mid-run: a score, a half gauge, a combo.
    PlayGameDialog* BeginRun(int language) {
        (*UserDataManager::instance())[UserDataManager::UserDataType::Language] = language;
        engine->world().LoadSceneNow(kScene);
        auto* hud = UIDialogManager::instance()->CreateDialog<PlayGameDialog>();
        if (!hud) return nullptr;
        Frames(40); // the opening family step has settled
        (*PlayingGameManager::instance())[PlayingGameManager::DataType::GameScore] = 128;
        hud->feverBar->fillAmount = 0.5f;
        PlayingGameManager::instance()->comboCount.SetValue(3);
        Frames(6);
        return hud;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->Frame();
    }

    static void ExpectTextsFit(const UIDialog& dialog, const std::string& shot) {
        for (Text* text : dialog.gameObject().GetComponentsInChildren<Text>()) {
            const Vector2 box = text->gameObject().GetComponent<RectTransform>()->size();
            const Vector2 need = TextMetrics::Measure(text->text, text->fontSize, text->bold,
                                                      text->wrap ? box.x : 0);
            EXPECT_LE(need.x, box.x + 0.5f) << shot << ": " << text->text;
            EXPECT_LE(need.y, box.y + 0.5f) << shot << ": " << text->text;
            EXPECT_NE(text->text.rfind('!', 0), 0u) << shot << ": a missing key " << text->text;
        }
    }
    void Shoot(const UIDialog& dialog, const std::string& name, int language) {
        const std::string shot = name + (language == 0 ? "_en" : "_ko");
        ExpectTextsFit(dialog, shot);
        const char* folder = std::getenv("REEFDASH_SHOTS");
        if (!folder || !*folder) return;
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(backend->SaveScreenshot(std::filesystem::path(folder) / (shot + ".png")));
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
        hud->feverBar->fillAmount = 1; // the HUD opens the overlay itself
        Frames(30);
        auto* fever = hud->feverDialog();
        ASSERT_NE(fever, nullptr);
        Shoot(*hud, "PlayGameDialog_fever", language);
        Shoot(*fever, "FeverDialog", language);
    }
}

TEST_F(HudScreenshot, HurryWarningOverTheHud) {
    for (int language : {0, 1}) {
        ASSERT_NE(BeginRun(language), nullptr);
        auto* hurry = UIDialogManager::instance()->CreateDialog<HurryDialog>();
        ASSERT_NE(hurry, nullptr);
        Frames(4);
        Shoot(*hurry, "HurryDialog", language);
    }
}
