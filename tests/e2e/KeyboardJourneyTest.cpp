#include "JourneyFixture.h"
#include "engine/core/Random.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "support/LoopbackService.h"
#include "ui/CheerUpDialog.h"
#include "ui/LobbyDialog.h"
#include "ui/PlayGameDialog.h"
#include "ui/ingameOptionDialog.h"

using journey::Game;
using State = PlayerControl::PlayerState;

namespace {

// The desktop's keys and the window's focus on the real screens, through the engine's input:
// what the window backend pushes for Space, Enter, Escape and a lost focus.
class KeyboardJourneyTest : public ::testing::Test {
protected:
    testing_support::LoopbackService service{testing_support::LoopbackService::Kind::Refuses};

    KeyboardJourneyTest() {
        eng::Device::SetLanguageOverride("en");
        eng::Device::SetUniqueIdentifierOverride("device-keyboard");
        eng::Random::Seed(7);
    }
    ~KeyboardJourneyTest() override { eng::Device::Reset(); }

    static void Press(Game& game, eng::Key key) {
        eng::Input::PushKey(key);
        game.Frame();
    }
    static void Focus(Game& game, bool focused) {
        eng::Input::PushFocus(focused);
        game.Frame();
    }
    static int Pauses() {
        int open = 0;
        for (auto& dialog : UIDialogManager::instance()->dialogs)
            open += dialog && dynamic_cast<ingameOptionDialog*>(dialog.get()) &&
                    !dialog->gameObject().IsDestroyPending();
        return open;
    }
};
} // namespace

TEST_F(KeyboardJourneyTest, SpaceTapsEnterConfirmsEscapeBacksOutAndLosingFocusPauses) {
    Game game(service.Url());
    game.LaunchWithoutIntro();
    LobbyDialog* lobby = game.WaitFor<LobbyDialog>(5);
    ASSERT_TRUE(lobby);
    Game::Bot(false);
    Game::User()[Game::Type::TutoCheck] = 1; // straight into the run

    Focus(game, false);
    Focus(game, true);
    EXPECT_EQ(Game::Top(), lobby) << "outside a run a lost focus changes nothing";

    // Enter presses the lobby's play button; the run opens under its cheering family.
    Press(game, eng::Key::Enter);
    ASSERT_TRUE(game.WaitFor<CheerUpDialog>(5)) << "Enter starts a run";
    ASSERT_TRUE(UIDialogManager::instance()->Find<PlayGameDialog>());
    Game::Bot(false);
    PlayerControl* player = PlayGameStaticData::StaticData->_PlayerControl;
    ASSERT_TRUE(player);
    game.StepUntil([player] { return player->IsAbleToControl() && player->canMove(); }, 5);
    ASSERT_TRUE(player->canMove());

    // A lost focus opens the pause once, as the pause button does: the run stands still.
    Focus(game, false);
    ASSERT_TRUE(Game::Top<ingameOptionDialog>());
    EXPECT_EQ(eng::Time::timeScale(), 0);
    Focus(game, true);
    Focus(game, false);
    EXPECT_EQ(Pauses(), 1) << "not a second pause over the first";

    // Space confirms the pause (resume), and is no tap on the run beneath it.
    Press(game, eng::Key::Space);
    game.Frame();
    EXPECT_EQ(Pauses(), 0);
    EXPECT_EQ(eng::Time::timeScale(), 1);
    EXPECT_EQ(player->_ReactivePlayerState.Value(), State::ReadyToMove);

    // Escape opens the same pause, a lost focus adds none, and Escape backs out of it.
    Press(game, eng::Key::Back);
    ASSERT_TRUE(Game::Top<ingameOptionDialog>());
    game.Frame();
    Focus(game, false);
    Focus(game, true);
    EXPECT_EQ(Pauses(), 1);
    Press(game, eng::Key::Back);
    game.Frame();
    EXPECT_EQ(Pauses(), 0);
    EXPECT_EQ(eng::Time::timeScale(), 1) << "the run goes on";

    // Space taps the run through the cheering family, which catches no taps: the shark dashes.
    game.StepUntil([player] { return player->IsAbleToControl() && player->canMove(); }, 5);
    ASSERT_TRUE(player->canMove());
    Press(game, eng::Key::Space);
    EXPECT_EQ(player->_ReactivePlayerState.Value(), State::Moving);
}
