/*
 * Renders one dialog per test over a still play field in an offscreen 720 by 1280 engine and saves
 * a picture for each language. The checks cover only that the dialog was created and the file
 * written; how it looks is left to the viewer. SetUp skips the test when no output folder is named
 * or no offscreen backend can be made. Otherwise the test closes old dialogs, opens the wanted
 * one, and Shoot runs some frames before saving.
 */
#include "data/TableLoader.h"
#include "engine/app/Engine.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/EffectTemplates.h"
#include "storage/UserDataManager.h"
#include "support/TempDir.h"
#include "ui/DialogTemplates.h"
#include "ui/PlayerUnlockDialog.h"
#include "ui/ResultDialog.h"
#include "ui/ResultTemplates.h"
#include "ui/ReviewDialog.h"
#include "ui/ReviveDialog.h"
#include "ui/UIDialogManager.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace eng;
using UserData = UserDataManager::UserDataType;

namespace {
constexpr const char* kScene = "ResultShotScene";

// Anchors at opposite corners with no size difference make the object fill its parent, whatever
// size that has.
void Stretch(SceneObject& o) {
    auto* rect = o.AddComponent<RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
}

// The resource path serves as the object's name as well as the source of its sprite.
SceneObject* Picture(const char* path, Transform* parent, Vector2 at, Vector2 size) {
    auto* o = SceneObject::Create(path, parent);
    auto* rect = o->AddComponent<RectTransform>();
    rect->anchoredPosition = at;
    rect->sizeDelta = size;
    o->AddComponent<Image>()->sprite = Resources::Load<Sprite>(path);
    return o;
}

// A frozen play field under the three dialog canvases.
void BuildScene() {
    // The canvases get sorting orders 0, 1 and 2 as listed, so the play field in Canvas is drawn
    // below anything on the other two.
    int order = 0;
    for (const char* name : {"Canvas", "TopCanvas", "EffectCanvas"}) {
        auto* canvas = SceneObject::Create(name);
        Stretch(*canvas);
        canvas->AddComponent<eng::Canvas>()->sortingOrder = order++;
    }
    Transform* field = &SceneObject::Find("Canvas")->transform();
    auto* bg = SceneObject::Create("PlayField", field);
    Stretch(*bg);
    bg->AddComponent<Image>()->sprite = Resources::Load<Sprite>("Ingame/bg_patten01");
    Picture("Ingame/ingame_circle02", field, {0, 250}, {270, 270});
    Picture("Ingame/ingame_circle01", field, {0, 250}, {200, 200});
    Picture("Ingame/ingame_circle02", field, {-60, -250}, {270, 270});
    Picture("Character/icon_reefy", field, {-60, -250}, {90, 90});
}

// Renders each dialog in both languages to $REEFDASH_SHOTS (the dialog set picked by the
// shot's name), for people to look at.
class ResultScreenshot : public ::testing::TestWithParam<std::string> {
protected:
    testing_support::TempDir dir{"reefdash-result-shots"};
    std::unique_ptr<Engine> engine;
    // Borrowed from the engine, which owns the backend, so it is valid only while the engine
    // lives.
    OffscreenBackend* backend = nullptr;

    void SetUp() override {
        const char* shots = std::getenv("REEFDASH_SHOTS");
        // A variable that is set but empty counts as not set.
        if (!shots || !*shots) GTEST_SKIP() << "REEFDASH_SHOTS names the folder for shots";
        auto made = OffscreenBackend::Create(720, 1280);
        if (!made) GTEST_SKIP() << "no offscreen backend";
        // The plain pointer has to be taken before the move below empties made.
        backend = made.get();
        engine = std::make_unique<Engine>(std::move(made));
        // The preferences are opened in the temporary folder before the user data is first asked
        // for. Templates and the scene builder must likewise be registered before the scene is
        // loaded.
        PlayerPrefs::Open(dir / "prefs.db");
        UserDataManager::instance();
        RegisterDialogFrameworkTemplates();
        RegisterEffectTemplates();
        RegisterResultTemplates();
        World::RegisterScene(kScene, BuildScene);
        engine->world().LoadSceneNow(kScene);
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, and then there is no engine and nothing to
        // undo.
        if (!engine) return;
        Time::SetTimeScale(1);
        UserDataManager::instance()->IsHellMode = false;
        engine.reset();
        PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
    }
    // Runs the given number of frames, then saves under the dialog's name and language, for
    // example ResultDialog_ko.png for language 1.
    void Shoot(const std::string& dialog, int language, int frames) {
        for (int i = 0; i < frames; ++i)
            engine->Frame();
        const std::filesystem::path folder = std::getenv("REEFDASH_SHOTS");
        std::filesystem::create_directories(folder);
        const char* lang = language == 0 ? "en" : "ko";
        EXPECT_TRUE(backend->SaveScreenshot(folder / (dialog + "_" + lang + ".png")));
    }
};
} // namespace

TEST_P(ResultScreenshot, Dialog) {
    const std::string dialog = GetParam();
    for (int language : {0, 1}) {
        auto& user = *UserDataManager::instance();
        user[UserData::Language] = language;
        // Normal runs keep their best in this entry, so the 75 beats 40. It is set again for each
        // language, because the first pass raises it to 75 and the second would then be a tie.
        user[UserData::BestScoreInCrazyMode] = 40;
        auto& manager = *UIDialogManager::instance();
        // Dialogs from the previous language are closed first, and the frame after the loop lets
        // them go before the new one opens.
        while (UIDialog* last = manager.GetLastDialog())
            manager.CloseDialog(last);
        engine->Frame();
        int frames = 3;
        if (dialog == "ReviveDialog") {
            ASSERT_NE(manager.CreateDialog<ReviveDialog>(), nullptr);
            frames = 60; // a second into the countdown
        } else if (dialog == "ResultDialog") {
            auto* result = manager.CreateDialog<ResultDialog>();
            ASSERT_NE(result, nullptr);
            result->SetData(75); // a gold medal and a new best
            frames = 20;
        } else if (dialog == "PlayerUnlockDialog") {
            auto* unlock = manager.CreateDialog<PlayerUnlockDialog>();
            ASSERT_NE(unlock, nullptr);
            unlock->SetData("1");
        } else {
            ASSERT_NE(manager.CreateDialog<ReviewDialog>(), nullptr);
        }
        Shoot(dialog, language, frames);
    }
}

// These names choose the branch in the test, where a name it does not know ends up at
// ReviewDialog. They also name the test cases, as in Shots/ResultScreenshot.Dialog/ReviveDialog.
INSTANTIATE_TEST_SUITE_P(Shots, ResultScreenshot,
                         ::testing::Values("ReviveDialog", "ResultDialog", "PlayerUnlockDialog",
                                           "ReviewDialog"),
                         [](const auto& info) { return info.param; });
