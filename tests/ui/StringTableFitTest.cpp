#include "DialogShotFixture.h"
#include "data/StringForUI.h"
#include "engine/device/Device.h"
#include "engine/ui/PageCarousel.h"
#include "engine/ui/Text.h"
#include "gameplay/EffectTemplates.h"
#include "gameplay/PopupTemplates.h"
#include "storage/UserDataManager.h"
#include "ui/CheerUpDialog.h"
#include "ui/ConfirmDialog.h"
#include "ui/CreditDialog.h"
#include "ui/FeverDialog.h"
#include "ui/HudTemplates.h"
#include "ui/HurryDialog.h"
#include "ui/LoadingPanel.h"
#include "ui/LobbyDialog.h"
#include "ui/LobbyTemplates.h"
#include "ui/NoticeTemplates.h"
#include "ui/OptionDialog.h"
#include "ui/PlayGameDialog.h"
#include "ui/PlayerUnlockDialog.h"
#include "ui/ResultDialog.h"
#include "ui/ResultTemplates.h"
#include "ui/ReviewDialog.h"
#include "ui/ReviveDialog.h"
#include "ui/TutoDialog.h"
#include "ui/UIDialogManager.h"
#include "ui/ingameOptionDialog.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace eng;
using Type = UserDataManager::UserDataType;

namespace {
// Opens every screen the game can show, in the states that bring out each of its texts, and
// keeps every text drawn; each one is checked against its rectangle as it is drawn.
class StringTableFit : public dialogshots::DialogShotTest {
protected:
    std::vector<std::string> shown;
    int language = 0; // of the screens being opened

    void RegisterTemplates() override {
        RegisterEffectTemplates();
        RegisterPopupTemplates();
        RegisterHudTemplates();
        RegisterResultTemplates();
        RegisterNoticeTemplates();
        RegisterLobbyTemplates();
    }
    void TearDown() override {
        Device::SetLanguageOverride(std::nullopt);
        DialogShotTest::TearDown();
    }
    static UIDialogManager& Manager() { return *UIDialogManager::instance(); }
    static void Set(Type type, double value) { (*UserDataManager::instance())[type] = value; }

    void Keep(const UIDialog& dialog, std::string shot) {
        std::replace(shot.begin(), shot.end(), ' ', '_');
        Shoot(dialog, "Every_" + shot, language);
        for (const Text* text : dialog.gameObject().GetComponentsInChildren<Text>())
            shown.push_back(text->text);
    }
    template <class D> D* Open(int frames = 2) {
        auto* dialog = Manager().CreateDialog<D>();
        Frames(frames);
        return dialog;
    }

    void ShowLobbyScreens() {
        // Every shark locked and the hard mode closed: each lock and its condition shows.
        Begin(language);
        for (Type skin : {Type::Skin1, Type::Skin2, Type::Skin3, Type::Skin4})
            Set(skin, 0);
        Set(Type::IsOpenCrazyMode, 0);
        auto* lobby = Open<LobbyDialog>();
        ASSERT_NE(lobby, nullptr);
        ASSERT_TRUE(lobby->permission->activeSelf()); // a Korean device asks first
        for (int page = 0; page < 5; ++page) {
            lobby->scrollSnap->GoToPage(page);
            Settle(*lobby->scrollSnap);
            Keep(*lobby, "lobby page " + std::to_string(page));
        }
        Keep(*Open<OptionDialog>(), "options");
        Keep(*Open<CreditDialog>(), "credits");
    }
    void ShowRunScreens() {
        Begin(language);
        Set(Type::TutoCheck, 1);
        auto* hud = Open<PlayGameDialog>(40);
        ASSERT_NE(hud, nullptr);
        PlayingGameManager::instance()->comboCount.SetValue(3);
        Frames(6);
        Keep(*hud, "hud");
        Gauge().SetFill(1);
        Frames(30);
        ASSERT_NE(Flow().feverDialog(), nullptr);
        Keep(*Flow().feverDialog(), "fever");
        Keep(*Open<HurryDialog>(4), "hurry");
        Keep(*Open<ingameOptionDialog>(), "pause");
        Begin(language);
        Keep(*Open<ReviveDialog>(), "revive");
        Keep(*Open<ReviewDialog>(), "rating");
        auto* unlock = Open<PlayerUnlockDialog>();
        ASSERT_NE(unlock, nullptr);
        for (const char* shark : {"1", "2", "3", "4"}) {
            unlock->SetData(shark);
            Frames(2);
            Keep(*unlock, std::string("unlock ") + shark);
        }
        // A score in each medal's band, each a new best.
        for (int score : {10, 30, 60, 100, 200, 350}) {
            Begin(language);
            Set(Type::BestScoreInCrazyMode, 0);
            auto* result = Manager().CreateDialog<ResultDialog>();
            ASSERT_NE(result, nullptr);
            result->SetData(score);
            while (Manager().GetLastDialog() != result)
                Manager().CloseDialog(Manager().GetLastDialog());
            Frames(12);
            Keep(*result, "result " + std::to_string(score));
        }
    }
    void ShowNotices() {
        Begin(language);
        auto* tutorial = Open<TutoDialog>();
        ASSERT_NE(tutorial, nullptr);
        auto* carousel = tutorial->gameObject().GetComponentInChildren<PageCarousel>();
        for (int page = 0; page < 3; ++page) {
            carousel->GoToPage(page);
            Settle(*carousel);
            Keep(*tutorial, "tutorial page " + std::to_string(page));
        }
        for (int shark = 0; shark < 3; ++shark) {
            Begin(language);
            auto* cheer = Open<CheerUpDialog>(1);
            ASSERT_NE(cheer, nullptr);
            SetScore(30.0 * (shark + 1));
            Frames(53);
            Keep(*cheer, "cheer-up " + std::to_string(shark + 1));
        }
        for (const char* key : {"str.quit", "str.cant.play.character", "str.crazy.open",
                                "str.cloud.signin", "str.cloud.empty", "str.save.full"}) {
            Begin(language);
            auto* notice = ConfirmDialog::CreateConfirmDialog(key, key == std::string("str.quit"));
            ASSERT_NE(notice, nullptr);
            Frames(2);
            Keep(*notice, key);
        }
        Begin(language);
        LoadingPanel::Show();
        Frames(2);
        ASSERT_NE(LoadingPanel::Current(), nullptr);
        Keep(*LoadingPanel::Current(), "loading");
        LoadingPanel::Hide();
    }
    // Drawn whole, or as a label before a number ("Best 120"), or with its placeholder filled
    // in ("Top {0}%!" as "Top 10%!").
    bool WasShown(std::string_view text) const {
        const size_t hole = text.find("{0}");
        for (std::string_view drawn : shown) {
            if (hole != std::string_view::npos) {
                const std::string_view tail = text.substr(hole + 3);
                if (drawn.starts_with(text.substr(0, hole)) && drawn.ends_with(tail) &&
                    drawn.size() > hole + tail.size())
                    return true;
            } else if (drawn == text ||
                       (drawn.starts_with(text) && drawn.substr(text.size()).starts_with(' '))) {
                return true;
            }
        }
        return false;
    }
};

// Keys with no widget in the game, or shown in one language only, and why.
struct NotOnScreen {
    std::string_view prefix;
    int shownIn; // the one language whose screens show it; -1: neither
};
constexpr NotOnScreen kNotOnScreen[] = {
    {"str.push.", -1}, // the system's notification banner shows these, not the game
    {"str.korean", 1}, // the options name the language in use, in its own words
    {"str.english", 0},
};
bool Expected(std::string_view key, int language) {
    for (const NotOnScreen& n : kNotOnScreen)
        if (key.starts_with(n.prefix)) return n.shownIn == language;
    return true;
}
} // namespace

// Every text of the string table is drawn by some screen in both languages, inside its
// rectangle: a new text must be given its place here, and a long translation fails at once.
TEST_F(StringTableFit, EveryStringOfTheTableIsShownInsideItsWidget) {
    Device::SetLanguageOverride("ko");
    for (int lang : {0, 1}) {
        language = lang;
        shown.clear();
        ShowLobbyScreens();
        ShowRunScreens();
        ShowNotices();
        for (const Dovr::StringForUI& row : Dovr::StringForUIData::_stringForUIs().Records()) {
            if (!Expected(row.uid, language)) continue;
            const std::string& text = language == 0 ? row.english : row.korean;
            EXPECT_TRUE(WasShown(text)) << row.uid << " (" << (language == 0 ? "en" : "ko")
                                        << ") is drawn by no screen: " << text;
        }
    }
}
