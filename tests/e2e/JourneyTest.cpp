#include "JourneyFixture.h"
#include "engine/core/Random.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"
#include "storage/SecurityPlayerPrefs.h"
#include "support/LoopbackService.h"
#include "ui/CheerUpDialog.h"
#include "ui/ConfirmDialog.h"
#include "ui/LoadingPanel.h"
#include "ui/LobbyDialog.h"
#include "ui/OptionDialog.h"
#include "ui/PlayGameDialog.h"
#include "ui/PlayerUnlockDialog.h"
#include "ui/ResultDialog.h"
#include "ui/ReviewDialog.h"
#include "ui/ReviveDialog.h"
#include "ui/StringSetter.h"
#include "ui/TutoDialog.h"

#include <algorithm>
#include <string>

using journey::Game;
using Type = UserDataManager::UserDataType;

namespace {

// Seconds of play after which a run that has not ended fails the test.
constexpr float kRunLimit = 900;

// One mode, walked from the lobby through two runs and back, ending in a language switch.
struct Leg {
    const char* mode;
    const char* button; // in the lobby
    bool hellMode;
    const char* music;
    Type best, otherBest; // crossed on purpose: BestScore keeps the crazy-mode best
    double language;      // after the switch in the options
    const char* logo;
    const char* select; // the lobby's heading in that language
};

class JourneyTest : public ::testing::Test {
protected:
    // Registration fails at once: the player service is the cloud journey's business.
    testing_support::LoopbackService service{testing_support::LoopbackService::Kind::Refuses};

    JourneyTest() {
        eng::Device::SetLanguageOverride("en");
        eng::Device::SetUniqueIdentifierOverride("device-journey");
        eng::Random::Seed(7);
    }
    ~JourneyTest() override { eng::Device::Reset(); }

    static int Score() {
        return static_cast<int>(
            (*PlayingGameManager::instance())[PlayingGameManager::DataType::GameScore]);
    }
    static double Get(Type type) { return Game::User()[type]; }
    static std::string Picture(const eng::Image* image) {
        return image && image->sprite ? image->sprite->path() : "";
    }
    static std::string TextOf(const UIDialog& dialog, std::string_view name) {
        eng::SceneObject* object = Game::Child(dialog, name);
        auto* text = object ? object->GetComponentInChildren<eng::Text>(true) : nullptr;
        return text ? text->text : "";
    }
    static std::string Message() {
        auto* notice = Game::Top<ConfirmDialog>();
        return notice && notice->mainText ? notice->mainText->text : "";
    }
    static bool RunOnScreen() {
        return UIDialogManager::instance()->Find<PlayGameDialog>() != nullptr;
    }

    // Plays until the run's result is up, confirming the unlocks piled over it; whether a
    // revive was offered on the way.
    static ResultDialog* PlayToResult(Game& game, bool& offered) {
        offered = false;
        game.StepUntil(
            [&offered] {
                offered = offered || Game::Top<ReviveDialog>();
                return UIDialogManager::instance()->Find<ResultDialog>() != nullptr;
            },
            kRunLimit);
        Game::Bot(false);
        game.Frame(); // shown
        while (auto* unlock = Game::Top<PlayerUnlockDialog>()) {
            EXPECT_FALSE(unlock->nameTxt->text.empty());
            game.Tap(*unlock, "BtnConfirm");
        }
        return Game::Top<ResultDialog>();
    }
};

// A new installation from the launch: the intro clip, the start-up, the lobby with a character
// chosen on the carousel, a run with its revive, the result, a retry straight into a run whose
// revive offer runs out, home, and the language switched in the options; then the same in
// crazy mode, which a normal run of 50 or more has opened on the way. The bot plays the runs;
// every screen is answered by taps on its buttons.
TEST_F(JourneyTest, LaunchLobbyRunsRetryHomeAndOptionsInBothModes) {
    Game game(service.Url());
    // An earlier session unlocked the second shark.
    SecurityPlayerPrefs::SetFloat("Skin1", 1);
    SecurityPlayerPrefs::Save();

    game.Launch();
    game.Frame();
    auto* movie = eng::SceneObject::FindObjectOfType<eng::VideoPlayer>();
    ASSERT_TRUE(movie);
    ASSERT_TRUE(movie->isPlaying()) << "the clip made at build time plays";
    game.StepUntil([] { return false; }, 1);
    EXPECT_GT(movie->frameVersion(), 20u);
    EXPECT_EQ(movie->width(), IntroScene::kClipWidth);
    EXPECT_EQ(movie->height(), IntroScene::kClipHeight);
    const float intro =
        1 + game.StepUntil([&] { return game.world().activeSceneName() == PlayScene::Name; }, 10);
    EXPECT_NEAR(intro, IntroScene::kClipSeconds, 0.1f) << "the clip plays to its end, no longer";

    game.Frame();
    EXPECT_TRUE(LoadingPanel::Current());
    EXPECT_EQ(Game::Music(), "bgm_lobby3");
    LobbyDialog* lobby = game.WaitFor<LobbyDialog>(5);
    ASSERT_TRUE(lobby);
    Game::Bot(false);
    EXPECT_FALSE(LoadingPanel::Current());
    EXPECT_EQ(Picture(lobby->logoSprite.get()), "title/title_logo");
    EXPECT_EQ(TextOf(*lobby, "select"), "Choose your shark");

    // Crazy mode is still covered and says how it opens.
    EXPECT_TRUE(lobby->crazyModeDarkBtn->activeSelf());
    game.Tap(*lobby, "BtnCrazy");
    ASSERT_TRUE(Game::Top<ConfirmDialog>());
    EXPECT_EQ(Message(), StringSetter::LoadTextFromKey("str.crazy.open"));
    game.Tap(*Game::Top<ConfirmDialog>(), "YesBtn");
    ASSERT_EQ(Game::Top(), lobby);

    // The carousel: the unlocked second shark by a swipe, the locked third by the arrow, which
    // cannot start a run, and back.
    eng::PageCarousel& carousel = *lobby->scrollSnap;
    EXPECT_EQ(Get(Type::CurrentCharacter), 0);
    game.Swipe(carousel, 1);
    EXPECT_EQ(Get(Type::CurrentCharacter), 1);
    EXPECT_FALSE(lobby->scrollContents->GetChild(1)->GetChild(0)->gameObject().activeSelf());
    game.Tap(*lobby, "arrowRight");
    game.Settle(carousel);
    EXPECT_EQ(Get(Type::CurrentCharacter), 2);
    game.Tap(*lobby, "BtnPlay");
    ASSERT_TRUE(Game::Top<ConfirmDialog>()) << "a locked shark cannot play";
    EXPECT_EQ(Message(), StringSetter::LoadTextFromKey("str.cant.play.character"));
    game.Tap(*Game::Top<ConfirmDialog>(), "YesBtn");
    game.Tap(*lobby, "arrowLeft");
    game.Settle(carousel);
    EXPECT_EQ(Get(Type::CurrentCharacter), 1);
    ASSERT_EQ(Game::Top(), lobby);

    const Leg legs[] = {
        {"normal", "BtnPlay", false, "bgm_lobby4", Type::BestScoreInCrazyMode, Type::BestScore, 1,
         "title/title_logo_kr", "상어를 골라 주세요"},
        {"crazy", "BtnCrazy", true, "bgm_crazy", Type::BestScore, Type::BestScoreInCrazyMode, 0,
         "title/title_logo", "Choose your shark"},
    };
    int bestNormal = 0;
    for (const Leg& leg : legs) {
        SCOPED_TRACE(leg.mode);
        ASSERT_TRUE(lobby);
        if (leg.hellMode) {
            ASSERT_GE(bestNormal, 50) << "the bot did not open crazy mode";
            EXPECT_FALSE(lobby->crazyModeDarkBtn->activeSelf()) << "the real button shows";
        }
        const double otherBest = Get(leg.otherBest);
        double best = Get(leg.best);

        // First run: the mode's music, the tutorial once, then the bot plays to the revive.
        game.Tap(*lobby, leg.button);
        EXPECT_EQ(Game::User().IsHellMode, leg.hellMode);
        game.Frame();
        ASSERT_TRUE(RunOnScreen());
        EXPECT_EQ(Game::Music(), leg.music);
        if (!leg.hellMode) {
            auto* tutorial = game.WaitFor<TutoDialog>(1);
            ASSERT_TRUE(tutorial) << "a first run opens with the tutorial";
            // Its start button comes with the third page.
            auto* pages = tutorial->gameObject().GetComponentInChildren<eng::PageCarousel>();
            ASSERT_TRUE(pages);
            EXPECT_FALSE(tutorial->btnStart->activeSelf());
            game.Swipe(*pages, 1);
            game.Swipe(*pages, 1);
            game.Tap(*tutorial, "btnStart");
        }
        game.Frame();
        EXPECT_TRUE(Game::Top<PlayGameDialog>() || Game::Top<CheerUpDialog>());
        EXPECT_EQ(Get(Type::TutoCheck), 1);
        eng::SceneObject* shark =
            PlayGameStaticData::StaticData->_PlayerControl->_PlayerObject.get();
        ASSERT_TRUE(shark);
        EXPECT_EQ(shark->name(), "shark_coral") << "the shark chosen in the lobby plays";
        Game::Bot(true);
        ReviveDialog* revive = game.WaitFor<ReviveDialog>(kRunLimit);
        ASSERT_TRUE(revive) << "the run ends in a revive offer";
        Game::Bot(false);
        EXPECT_EQ(eng::Time::timeScale(), 0) << "the game stands still under the offer";
        const int atDeath = Score();
        game.Tap(*revive, "BtnRevive");
        EXPECT_FALSE(Game::Top<ReviveDialog>());
        EXPECT_EQ(eng::Time::timeScale(), 1);
        EXPECT_EQ(Score(), atDeath) << "the run goes on from its score";
        EXPECT_EQ(Get(Type::ReviveCount), leg.hellMode ? 2 : 1);

        Game::Bot(true);
        bool offered = false;
        ResultDialog* result = PlayToResult(game, offered);
        ASSERT_TRUE(result);
        EXPECT_FALSE(offered) << "one revive per run";
        int score = Score();
        best = std::max<double>(best, score);
        if (!leg.hellMode) bestNormal = std::max(bestNormal, score);
        EXPECT_EQ(Game::Music(), "bgm_gameover");
        EXPECT_EQ(eng::Time::timeScale(), 0);
        EXPECT_EQ(result->currentScore->text, std::to_string(score));
        EXPECT_EQ(Get(leg.best), best);
        EXPECT_EQ(Get(leg.otherBest), otherBest);
        EXPECT_EQ(Get(Type::IsOpenCrazyMode) > 0, bestNormal >= 50 || leg.hellMode);

        // Retry: straight into the next run of the same mode, without the lobby.
        eng::Ref<ResultDialog> left(result);
        game.Tap(*result, "BtnRetry");
        if (auto* review = Game::Top<ReviewDialog>()) game.Tap(*review, "BtnLater");
        game.StepUntil([] { return RunOnScreen(); }, 1);
        EXPECT_FALSE(left) << "the scene was loaded again";
        ASSERT_TRUE(RunOnScreen());
        EXPECT_FALSE(LoginManager::instance()->Retry) << "consumed by the reload";
        EXPECT_FALSE(UIDialogManager::instance()->Find<LobbyDialog>());
        EXPECT_FALSE(LoadingPanel::Current());
        EXPECT_EQ(Game::Music(), leg.music);
        EXPECT_EQ(Game::User().IsHellMode, leg.hellMode);

        // Second run: its revive offer is left to run out.
        revive = game.WaitFor<ReviveDialog>(kRunLimit);
        ASSERT_TRUE(revive);
        Game::Bot(false);
        const float offer = game.StepUntil([] { return !Game::Top<ReviveDialog>(); }, 6);
        EXPECT_NEAR(offer, 4, 0.05f) << "four seconds of real time";
        result = PlayToResult(game, offered);
        ASSERT_TRUE(result);
        score = Score();
        best = std::max<double>(best, score);
        if (!leg.hellMode) bestNormal = std::max(bestNormal, score);
        EXPECT_EQ(result->currentScore->text, std::to_string(score));
        EXPECT_EQ(Get(leg.best), best);
        EXPECT_EQ(result->bestScore->text, std::to_string(static_cast<int>(best)));
        EXPECT_EQ(Get(Type::IsOpenCrazyMode) > 0, bestNormal >= 50 || leg.hellMode);

        // Home: the lobby again, after a frame of the spinner.
        game.Tap(*result, "BtnHome");
        lobby = game.WaitFor<LobbyDialog>(1);
        ASSERT_TRUE(lobby);
        Game::Bot(false);
        EXPECT_FALSE(LoginManager::instance()->Retry);
        EXPECT_EQ(Game::Music(), "bgm_lobby3");
        EXPECT_EQ(eng::Time::timeScale(), 1);

        // Options: the language, and the lobby beneath follows at once.
        game.Tap(*lobby, "BtnOption");
        auto* options = Game::Top<OptionDialog>();
        ASSERT_TRUE(options);
        game.Tap(*options, "LanguageBtn");
        EXPECT_EQ(Get(Type::Language), leg.language);
        EXPECT_EQ(TextOf(*options, "LanguageBtn"),
                  StringSetter::LoadTextFromKey(leg.language > 0 ? "str.korean" : "str.english"));
        EXPECT_EQ(Picture(lobby->logoSprite.get()), leg.logo);
        game.Tap(*options, "BtnClose");
        EXPECT_EQ(game.WaitFor<LobbyDialog>(1), lobby);
        EXPECT_EQ(Picture(lobby->logoSprite.get()), leg.logo);
        EXPECT_EQ(TextOf(*lobby, "select"), leg.select);
        EXPECT_EQ(Game::Music(), "bgm_lobby3");
    }
}

} // namespace
