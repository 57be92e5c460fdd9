#include "data/Setting.h"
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
#include "gameplay/FamilySharkObject.h"
#include "gameplay/PlayingGameManager.h"
#include "gameplay/PopupTemplates.h"
#include "storage/UserDataManager.h"
#include "support/TempDir.h"
#include "ui/CheerUpDialog.h"
#include "ui/ConfirmDialog.h"
#include "ui/DialogTemplates.h"
#include "ui/NoticeTemplates.h"
#include "ui/TutoDialog.h"
#include "ui/UIDialogManager.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace eng;

namespace {
constexpr const char* kScene = "NoticeShotScene";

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

// A play field under the three dialog canvases: the pattern, two obstacles and the shark.
void BuildScene() {
    auto* camera = SceneObject::Create("Main Camera");
    camera->transform().SetPosition({360, 640});
    camera->AddComponent<Camera>()->backgroundColor = {0, 0.19f, 0.37f, 1}; // #00305e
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

// Draws the notice dialogs offscreen in both languages with the game's font, checks that no
// text runs out of its rectangle, and with $REEFDASH_SHOTS set leaves each frame there as
// <Dialog>_<lang>.png for people to look at.
class NoticeScreenshot : public ::testing::Test {
protected:
    testing_support::TempDir dir{"reefdash-notice-shots"};
    std::unique_ptr<Engine> engine;
    OffscreenBackend* backend = nullptr;

    void SetUp() override {
        auto made = OffscreenBackend::Create(720, 1280);
        if (!made) GTEST_SKIP() << "no offscreen backend";
        backend = made.get();
        engine = std::make_unique<Engine>(std::move(made));
        PlayerPrefs::Open(dir / "prefs.db");
        UserDataManager::instance();
        RegisterDialogFrameworkTemplates();
        RegisterPopupTemplates();
        RegisterNoticeTemplates();
        World::RegisterScene(kScene, BuildScene);
    }
    void TearDown() override {
        if (!engine) return;
        Time::SetTimeScale(1);
        engine.reset();
        PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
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
    static void SetScore(double score) {
        (*PlayingGameManager::instance())[PlayingGameManager::DataType::GameScore] = score;
    }

    // Every text shown in `dialog` fits its rectangle, in the font the frame was drawn with.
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

TEST_F(NoticeScreenshot, CheerUpSharksAtTheFarthestPointOfTheirSwim) {
    for (int language : {0, 1}) {
        for (int shark = 0; shark < 3; ++shark) {
            Begin(language);
            auto* dialog = UIDialogManager::instance()->CreateDialog<CheerUpDialog>();
            ASSERT_NE(dialog, nullptr);
            Frames(1);
            SetScore(30.0 * (shark + 1));
            ASSERT_TRUE(dialog->transform().GetChild(shark)->gameObject().activeSelf());
            Frames(53); // just before it turns
            Shoot(*dialog, "CheerUpDialog_" + std::to_string(shark + 1), language);
        }
    }
}

TEST_F(NoticeScreenshot, TutorialPages) {
    for (int language : {0, 1}) {
        Begin(language);
        auto* dialog = UIDialogManager::instance()->CreateDialog<TutoDialog>();
        ASSERT_NE(dialog, nullptr);
        Frames(2);
        auto* carousel = dialog->gameObject().GetComponentInChildren<PageCarousel>();
        for (int page = 0; page < 3; ++page) {
            carousel->GoToPage(page);
            for (int i = 0; i < 120 && (i == 0 || carousel->moving()); ++i)
                Frames(1);
            ASSERT_FALSE(carousel->moving());
            Frames(1); // the settled page drawn
            Shoot(*dialog, "TutoDialog_page" + std::to_string(page + 1), language);
        }
    }
}

TEST_F(NoticeScreenshot, Confirmations) {
    struct Shot {
        const char* key;
        bool cancel;
        const char* name;
    };
    const Shot shots[] = {{"str.quit", true, "ConfirmDialog_quit"},
                          {"str.cant.play.character", false, "ConfirmDialog_locked"},
                          {"str.crazy.open", false, "ConfirmDialog_crazy"}};
    for (int language : {0, 1}) {
        for (const Shot& s : shots) {
            Begin(language);
            auto* dialog = ConfirmDialog::CreateConfirmDialog(s.key, s.cancel);
            ASSERT_NE(dialog, nullptr);
            Frames(2);
            Shoot(*dialog, s.name, language);
        }
    }
}
