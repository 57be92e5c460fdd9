#pragma once

#include "data/TableLoader.h"
#include "engine/app/Engine.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMetrics.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "gameplay/FeverGauge.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayingGameManager.h"
#include "storage/UserDataManager.h"
#include "support/PlayerDataStore.h"
#include "ui/DialogTemplates.h"
#include "ui/RunScreenFlow.h"
#include "ui/UIDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace dialogshots {

inline void Picture(const char* path, eng::Transform* parent, eng::Vector2 at, eng::Vector2 size,
                    eng::Color tint) {
    auto* o = eng::SceneObject::Create(path, parent);
    auto* rect = o->AddComponent<eng::RectTransform>();
    rect->anchoredPosition = at;
    rect->sizeDelta = size;
    auto* image = o->AddComponent<eng::Image>();
    image->sprite = eng::Resources::Load<eng::Sprite>(path);
    image->color = tint;
}

// The rectangle of `object` on the canvas, from its laid-out corners.
inline eng::Rect CanvasRect(const eng::SceneObject& object) {
    const eng::Rect r = object.GetComponent<eng::RectTransform>()->rect();
    const eng::Vector3 a = object.transform().TransformPoint({r.x, r.y, 0});
    const eng::Vector3 b = object.transform().TransformPoint({r.x + r.width, r.y + r.height, 0});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

inline bool Inside(const eng::Rect& inner, const eng::Rect& outer) {
    constexpr float kSlack = 0.5f;
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.width <= outer.x + outer.width + kSlack &&
           inner.y + inner.height <= outer.y + outer.height + kSlack;
}

inline std::string Describe(const eng::Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) +
           " x " + std::to_string(r.height);
}

// A play field under the three dialog canvases: the pattern, two obstacles and the shark, with
// the run's fever gauge and the screens that answer the run, as the play scene has them.
inline void BuildPlayFieldBackdrop() {
    auto* camera = eng::SceneObject::Create("Main Camera");
    camera->transform().SetPosition({360, 640});
    camera->AddComponent<eng::Camera>()->backgroundColor = {0, 0.19f, 0.37f, 1}; // #00305e
    auto* registry =
        eng::SceneObject::Create("PlayGameStaticData")->AddComponent<PlayGameStaticData>();
    int order = 0;
    for (const char* name : {"Canvas", "TopCanvas", "EffectCanvas"}) {
        auto* canvas = eng::SceneObject::Create(name);
        eng::RectTransform::StretchOver(*canvas);
        canvas->AddComponent<eng::Canvas>()->sortingOrder = 10 * order++;
    }
    registry->effectCanvas = &eng::SceneObject::Find("EffectCanvas")->transform();
    registry->_FeverGauge = eng::SceneObject::Create("FeverGauge")->AddComponent<FeverGauge>();
    eng::SceneObject::Create("RunScreenFlow")->AddComponent<RunScreenFlow>();
    eng::Transform* field = &eng::SceneObject::Find("Canvas")->transform();
    auto* bg = eng::SceneObject::Create("PlayField", field);
    eng::RectTransform::StretchOver(*bg);
    bg->AddComponent<eng::Image>()->sprite =
        eng::Resources::Load<eng::Sprite>("Ingame/bg_patten01");
    const eng::Color ring = {0.25f, 0.76f, 1, 1};
    Picture("Ingame/ingame_circle02", field, {40, 120}, {270, 270}, ring);
    Picture("Ingame/ingame_circle01", field, {40, 120}, {200, 200}, eng::Color::white());
    Picture("Ingame/star_icon", field, {40, 120}, {70, 70}, eng::Color::white());
    Picture("Ingame/ingame_circle01", field, {-30, -370}, {200, 200}, ring);
    Picture("Character/shark_coral", field, {-30, -370}, {64, 64}, eng::Color::white());
}

// Draws dialogs offscreen in both languages with the game's font, checks that no text runs
// out of its rectangle or shows a missing key, and with $REEFDASH_SHOTS set leaves each frame
// there as <Dialog>_<lang>.png for people to look at.
class DialogShotTest : public ::testing::Test {
protected:
    static constexpr const char* kScene = "DialogShotScene";
    testing_support::PlayerDataStore store{"reefdash-dialog-shots"};
    std::unique_ptr<eng::Engine> engine;
    eng::OffscreenBackend* backend = nullptr;

    // The templates the case draws; the dialog framework's are registered already.
    virtual void RegisterTemplates() = 0;

    void SetUp() override {
        auto made = eng::OffscreenBackend::Create(720, 1280);
        if (!made) GTEST_SKIP() << "no offscreen backend";
        backend = made.get();
        engine = std::make_unique<eng::Engine>(std::move(made));
        UserDataManager::instance();
        RegisterDialogFrameworkTemplates();
        RegisterTemplates();
        eng::World::RegisterScene(kScene, BuildPlayFieldBackdrop);
    }
    void TearDown() override {
        if (!engine) return;
        eng::Time::SetTimeScale(1);
        engine.reset();
    }
    // A fresh scene in `language`; the dialogs are made afterwards.
    void Begin(int language) {
        (*UserDataManager::instance())[UserDataManager::UserDataType::Language] = language;
        engine->world().LoadSceneNow(kScene);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine->Frame();
    }
    // Lets a carousel that was just turned come to rest, and draws the page it rests on.
    void Settle(const eng::PageCarousel& carousel) {
        for (int i = 0; i < 120 && (i == 0 || carousel.moving()); ++i)
            Frames(1);
        Frames(1);
    }
    static void SetScore(double score) {
        (*PlayingGameManager::instance())[PlayingGameManager::DataType::GameScore] = score;
    }
    static FeverGauge& Gauge() { return *PlayGameStaticData::StaticData->_FeverGauge; }
    static RunScreenFlow& Flow() { return *eng::SceneObject::FindObjectOfType<RunScreenFlow>(); }
    // Measured at the size the renderer draws it: a text that shrinks to fit is drawn smaller.
    static void ExpectTextFits(const eng::Text& text, const std::string& shot) {
        const eng::Vector2 box = text.gameObject().GetComponent<eng::RectTransform>()->size();
        const float size = text.shrinkToFit
                               ? eng::TextMetrics::FittedFontSize(text.text, text.fontSize,
                                                                  text.bold, box, text.wrap)
                               : text.fontSize;
        const eng::Vector2 need =
            eng::TextMetrics::Measure(text.text, size, text.bold, text.wrap ? box.x : 0);
        EXPECT_LE(need.x, box.x + 0.5f) << shot << ": " << text.text;
        EXPECT_LE(need.y, box.y + 0.5f) << shot << ": " << text.text;
        EXPECT_NE(text.text.rfind('!', 0), 0u) << shot << ": a missing key " << text.text;
    }
    static void ExpectTextsFit(const UIDialog& dialog, const std::string& shot) {
        for (eng::Text* text : dialog.gameObject().GetComponentsInChildren<eng::Text>())
            ExpectTextFits(*text, shot);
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

} // namespace dialogshots
