/*
 * Lets the bot loose on the dialogs around a run and checks what it does with them: the lobby, the
 * quit question, the options, the pause, the spinner and the results. Each test opens a screen,
 * steps frames without touching it, and reads the outcome from the player's data, the dialog
 * manager or the active scene. The fixture makes one bot per test in the lobby's scene; tests that
 * need another mode or load another scene make their own.
 */
#include "startup/ScreenPilot.h"

#include "engine/core/Random.h"
#include "gameplay/AutoPlayer.h"
#include "services/LoginManager.h"
#include "ui/ConfirmDialog.h"
#include "ui/LoadingPanel.h"
#include "ui/LobbyFixture.h"
#include "ui/OptionDialog.h"
#include "ui/ResultDialog.h"
#include "ui/ingameOptionDialog.h"

#include <algorithm>
#include <functional>
#include <string>

using namespace eng;

namespace {
// The bot on the screens around the runs, with no play field: what it does in the lobby.
class ScreenPilotTest : public LobbyTest {
protected:
    // Points at the bot in the current scene; the mode test destroys it and stores a new one here.
    SceneObject* bot;

    ScreenPilotTest() {
        // A fixed seed makes the bot's choices the same in each run of the tests, which the counts
        // over twelve lobbies below rely on.
        Random::Seed(11);
        bot = ScreenPilot::CreateBot(1);
    }
    // With 0 the four characters are locked and only character 0 is left free; with 1 they can be
    // picked.
    void SetSkins(double value) {
        for (Type skin : {Type::Skin1, Type::Skin2, Type::Skin3, Type::Skin4})
            Set(skin, value);
    }
    // Runs frames until the lobby is gone or `seconds` have passed; whether it went.
    bool RunUntilClosed(LobbyDialog* lobby, float seconds) {
        // The bot may close the lobby during any frame, and the raw pointer would then dangle; the
        // Ref is tested before each use. A lobby still waiting for its destruction counts as gone
        // too.
        Ref<LobbyDialog> watched(lobby);
        for (float t = 0; t < seconds && watched && !watched->gameObject().IsDestroyPending();
             t += 1.0f / 60)
            Frame();
        return !watched || watched->gameObject().IsDestroyPending();
    }
};
} // namespace

TEST_F(ScreenPilotTest, OnALockedCharacterItSwipesToAnUnlockedOneAndStarts) {
    SetSkins(0);
    Set(Type::CurrentCharacter, 2);
    LobbyDialog* lobby = OpenLobby();
    // Two swipes back to the only free character, a look before each: well before the bot
    // would jump there without swiping.
    EXPECT_TRUE(RunUntilClosed(lobby, 4.5f));
    // The swipes went from 2 by way of 1 to 0.
    EXPECT_EQ(Get(Type::CurrentCharacter), 0);
    EXPECT_EQ(Get(Type::GamePlayPerDay), 1) << "a run was started";
    EXPECT_EQ(manager().GetTopDialog(), nullptr) << "no notice on the way";
}

TEST_F(ScreenPilotTest, ItPicksAmongUnlockedCharactersAndPlaysCrazyOnlyWhenOpen) {
    struct Case {
        double crazyOpen;
        bool expectCrazy;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        SetSkins(1);
        Set(Type::IsOpenCrazyMode, c.crazyOpen);
        int crazy = 0, normal = 0, moved = 0;
        for (int lobbies = 0; lobbies < 12; ++lobbies) {
            // Read before the lobby opens, since the bot may swipe to another character from its
            // first look on.
            const double before = Get(Type::CurrentCharacter);
            LobbyDialog* lobby = OpenLobby();
            ASSERT_TRUE(RunUntilClosed(lobby, 12)) << "the bot never stays in the lobby";
            Frame();
            (UserDataManager::instance()->IsHellMode ? crazy : normal) += 1;
            // The comparison adds 1 for a lobby left with another character than it began with, so
            // `moved` runs from 0 to 12.
            moved += Get(Type::CurrentCharacter) != before;
        }
        EXPECT_GT(normal, 0);
        // With the mode closed not one of the twelve runs may be crazy; with it open at least one
        // must be, and the check on `normal` keeps it from being all of them.
        EXPECT_EQ(crazy > 0, c.expectCrazy) << crazy << " crazy runs";
        EXPECT_GT(moved, 0) << "now and then another character";
        EXPECT_LT(moved, 12) << "not every time";
    }
}

// Told a mode, it starts only runs of that mode; crazy ones only once the mode is open.
TEST_F(ScreenPilotTest, ToldAModeItStartsOnlyThoseRuns) {
    struct Case {
        ScreenPilot::Mode mode;
        double crazyOpen;
        bool crazy;
    };
    // The last case asks for crazy runs while the mode is closed: the bot must fall back to normal
    // ones and not stay in the lobby.
    for (const Case& c :
         {Case{ScreenPilot::Mode::Normal, 1, false}, Case{ScreenPilot::Mode::Crazy, 1, true},
          Case{ScreenPilot::Mode::Crazy, 0, false}}) {
        SceneObject::Destroy(bot);
        // The frame lets the old bot's destruction finish, so that two bots with different modes
        // never act on one lobby.
        Frame();
        bot = ScreenPilot::CreateBot(1, c.mode);
        SetSkins(1);
        Set(Type::IsOpenCrazyMode, c.crazyOpen);
        for (int lobbies = 0; lobbies < 6; ++lobbies) {
            ASSERT_TRUE(RunUntilClosed(OpenLobby(), 12));
            Frame();
            EXPECT_EQ(UserDataManager::instance()->IsHellMode, c.crazy)
                << int(c.mode) << " with the mode " << (c.crazyOpen ? "open" : "closed");
        }
    }
}

TEST_F(ScreenPilotTest, ItDeclinesTheQuitQuestionAndThenPlays) {
    LobbyDialog* lobby = OpenLobby();
    BackKey();
    ASSERT_NE(Top<ConfirmDialog>(), nullptr);
    StepSeconds(1.5f);
    EXPECT_EQ(Top<ConfirmDialog>(), nullptr);
    // The question went away by being declined: closing it with a yes would have left a quit
    // request behind.
    EXPECT_FALSE(Device::QuitRequested());
    EXPECT_TRUE(RunUntilClosed(lobby, 4));
}

TEST_F(ScreenPilotTest, ItLeavesTheOptionsAndThePauseItFindsOpen) {
    LobbyDialog* lobby = OpenLobby();
    OpenDialog<OptionDialog>();
    StepSeconds(1.5f);
    EXPECT_EQ(manager().GetTopDialog(), lobby) << "the options closed";

    // The lobby goes first, so the pause is the one dialog the bot has to answer.
    manager().CloseDialog(lobby);
    auto* pause = OpenDialog<ingameOptionDialog>();
    ASSERT_NE(pause, nullptr);
    // The pause stops scaled time, yet the bot has to act within the next 1.5 s, so its delay
    // cannot be counted in scaled time.
    EXPECT_EQ(Time::timeScale(), 0);
    StepSeconds(1.5f);
    EXPECT_EQ(Top<ingameOptionDialog>(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1) << "resumed";
}

TEST_F(ScreenPilotTest, ItWaitsWhileTheSpinnerIsUp) {
    LobbyDialog* lobby = OpenLobby();
    LoadingPanel::Show();
    // The same 3 s are enough once the spinner is hidden, so it is the spinner that keeps the bot
    // from starting here.
    EXPECT_FALSE(RunUntilClosed(lobby, 3));
    EXPECT_NE(LoadingPanel::Current(), nullptr);
    LoadingPanel::Hide();
    EXPECT_TRUE(RunUntilClosed(lobby, 3));
}

TEST_F(ScreenPilotTest, AtTheResultsItRetriesAndGoesHomeEveryFewResults) {
    eng::Templates::Register("DialogPrefab/ResultDialog", [](SceneObject& root) {
        root.AddComponent<RectTransform>();
        root.AddComponent<ResultDialog>();
    });
    // Loading this scene is how an answer shows. It makes the canvases and a bot of its own, as
    // the fixture's bot goes with the scene it was made in.
    World::RegisterScene("PlayScene", [] {
        for (const char* name : {"Canvas", "TopCanvas", "EffectCanvas"}) {
            auto* canvas = SceneObject::Create(name);
            canvas->AddComponent<eng::Canvas>();
            canvas->AddComponent<RectTransform>();
        }
        ScreenPilot::CreateBot(1);
    });
    std::string answers; // r: retry, h: home
    for (int i = 0; i < 2 * ScreenPilot::kHomeEvery; ++i) {
        // Cleared before each result, so an 'r' can come only from this round's answer.
        LoginManager::instance()->Retry = false;
        ASSERT_NE(OpenDialog<ResultDialog>(), nullptr);
        for (int f = 0; f < 90 && world().activeSceneName() != "PlayScene"; ++f)
            Frame();
        ASSERT_EQ(world().activeSceneName(), "PlayScene") << "every answer loads the scene";
        answers += LoginManager::instance()->Retry ? 'r' : 'h';
        world().LoadSceneNow(kScene);
        // The load above took the previous bot with it. As each result meets a new bot, the count
        // towards going home has to be kept outside the bot object.
        ScreenPilot::CreateBot(1);
    }
    EXPECT_EQ(std::count(answers.begin(), answers.end(), 'h'), 2) << answers;
    // Two homes three results apart, as in "rrhrrh": going home follows a steady rhythm and is not
    // left to chance.
    EXPECT_EQ(answers.rfind('h') - answers.find('h'), 3u) << answers;
}

// The run's taps wait while the pilot looks at a screen or answers it, and go on under no
// screen or one it does not know, which it looks at again every second.
TEST_F(ScreenPilotTest, ItHoldsTheRunsTapsWhileItAttendsToAScreen) {
    enum class Hold { Never, Always, BetweenLooks };
    struct Case {
        const char* screen;
        std::function<void()> open, close;
        Hold expected;
    };
    // Captured by reference, so that `close` gets the dialog that `open` made for the same case.
    TestDialog* unknown = nullptr;
    const Case cases[] = {
        {"none", [] {}, [] {}, Hold::Never},
        {"the spinner", [] { LoadingPanel::Show(); }, [] { LoadingPanel::Hide(); }, Hold::Always},
        {"an unknown screen", [&] { unknown = Open(); }, [&] { manager().CloseDialog(unknown); },
         Hold::BetweenLooks},
    };
    auto* tapper = bot->GetComponent<AutoPlayer>();
    for (const Case& c : cases) {
        c.open();
        int held = 0, frames = 0;
        for (; frames < 3 * 60; ++frames) {
            Frame();
            held += tapper->held;
        }
        switch (c.expected) {
        case Hold::Never:
            EXPECT_EQ(held, 0) << c.screen;
            break;
        case Hold::Always:
            EXPECT_EQ(held, frames) << c.screen;
            break;
        case Hold::BetweenLooks:
            // Of 180 frames more than 90 but fewer than 180 must be held: the bot spends most of
            // the time looking, with gaps in which the taps go on.
            EXPECT_GT(held, frames / 2) << c.screen;
            EXPECT_LT(held, frames) << c.screen;
            break;
        }
        c.close();
        Frame();
        // The next case must start with no dialog open, or its count of held frames would include
        // this one's.
        ASSERT_EQ(manager().GetTopDialog(), nullptr) << c.screen;
    }
}
