/*
 * Drives the player's countdown, deaths and revive offer in fixed time steps, then reads back the
 * sounds, vibrations, open dialogs, player state and time scale. OfferedDialogs is filled before
 * Build in each test, since it decides which dialogs the run is able to open. An answer is given
 * by setting the dialog's dialogAction directly, and its effect on the player is checked before
 * another step is run, so answers must act at once and not a frame later.
 */
#include "RunScreensFixture.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"

using namespace playfield;
using runscreens::OfferedDialogs;
using Action = UIDialog::DialogAction;

namespace {
// The run's countdown and its one revive offer, through the dialogs that show them.
class PlayerScreensTest : public runscreens::RunScreensTest {
protected:
    PlayerScreensTest() {
        eng::Device::SetVibrator([this] { ++vibrations; });
    }
    // The vibrator set in the constructor captures this fixture, so it has to be dropped before
    // the counter it increments is gone.
    ~PlayerScreensTest() override { eng::Device::Reset(); }

    int vibrations = 0;

    // Takes the first dialog in the manager's list that is not already being destroyed, or null
    // when there is none. It also finds dialogs that the manager's own GetTopDialog passes over,
    // such as the countdown warning.
    UIDialog* TopDialog() const {
        for (auto& d : UIDialogManager::instance()->dialogs) {
            if (d && !d->gameObject().IsDestroyPending()) return d.get();
        }
        return nullptr;
    }
};
} // namespace

TEST_F(PlayerScreensTest, TheCountdownWarnsAfterThreeSecondsAndOffersTheReviveAfterFive) {
    OfferedDialogs() = {"HurryDialog"};
    Build();
    SetScore(1);
    player->InitDeadTime();
    // Steps of 0.125 s add up exactly in binary, so 24 of them make 3.0 s with no rounding. The
    // warning needs the time to go past the limit, which step 25 does.
    Step(24, 0.125f); // 3.0 s
    EXPECT_FALSE(Played("effect_warning"));
    Step(1, 0.125f);
    EXPECT_TRUE(Played("effect_warning"));
    EXPECT_EQ(OpenDialogs(), 1);
    // The run goes on under it: the autoplay pilot, which waits on the top dialog, plays on.
    EXPECT_NE(UIDialogManager::instance()->GetTopDialog(), TopDialog());
    // 24 + 1 + 15 steps make exactly 5.0 s, and the offer comes only on step 41.
    Step(15, 0.125f); // 5.0 s
    EXPECT_FALSE(player->isReviveOffered());
    Step(1, 0.125f);
    EXPECT_TRUE(player->isReviveOffered());
    // The bound leaves room for one step of 0.125 s after the reset.
    EXPECT_LT(player->deadTimer(), 0.2f) << "the expiry resets the countdown";
    // No revive dialog can be made: that is a revive declined.
    EXPECT_EQ(PlayerState(), State::End);
    EXPECT_EQ(eng::Time::timeScale(), 1);
    EXPECT_EQ(OpenDialogs(), 1) << "the end of a run leaves the warning open";
}

TEST_F(PlayerScreensTest, WithoutAScoreTheCountdownExpiresSilently) {
    OfferedDialogs() = {"HurryDialog"};
    Build();
    StepSeconds(12);
    EXPECT_FALSE(Played("effect_warning"));
    EXPECT_EQ(OpenDialogs(), 0);
    EXPECT_FALSE(player->isReviveOffered());
    // Twelve seconds cover two whole countdowns, so a timer that simply ran on would read about
    // 12. The extra 0.1 allows for the frame that crosses the limit.
    EXPECT_LT(player->deadTimer(), 5.1f);
}

TEST_F(PlayerScreensTest, AnArrivalClosesTheWarningAndAFeverHoldsTheCountdown) {
    OfferedDialogs() = {"HurryDialog"};
    Build();
    FirstArrival();
    PlaceNext({0, 330, 0});
    StepSeconds(3.2f);
    ASSERT_EQ(OpenDialogs(), 1);
    CoolDown();
    Tap();
    ASSERT_GT(StepUntilReady(1.0f / 60), 0);
    Step(1);
    EXPECT_EQ(OpenDialogs(), 0);

    run().IsFever = true;
    const float held = player->deadTimer();
    StepSeconds(10);
    // Exact equality is meant: during a fever the timer must not move at all, even by one frame.
    EXPECT_EQ(player->deadTimer(), held);
    EXPECT_FALSE(player->isReviveOffered());
    run().IsFever = false;
    player->InitDeadTime(); // as the end of a fever does
    StepSeconds(4.9f);
    EXPECT_FALSE(player->isReviveOffered());
}

TEST_F(PlayerScreensTest, ARunOffersOneReviveAndTheSecondDeathEndsIt) {
    OfferedDialogs() = {"ReviveDialog"};
    for (bool secondIsThorn : {true, false}) {
        // The fixture outlives both passes, so the count starts again with each new run.
        vibrations = 0;
        Build();
        SetScore(3);
        HitArc(true);
        EXPECT_EQ(PlayerState(), State::Dead);
        EXPECT_FALSE(Shark().gameObject().activeSelf());
        Step(1);
        UIDialog* offer = TopDialog();
        ASSERT_NE(offer, nullptr);
        EXPECT_EQ(vibrations, 1);
        // The stored count carries over from one pass to the next, so only its growth by one is
        // checked.
        const double revives =
            (*UserDataManager::instance())[UserDataManager::UserDataType::ReviveCount];
        eng::Time::SetTimeScale(0); // the dialog stands the game still
        offer->dialogAction.SetValue(Action::Ok);
        EXPECT_EQ(PlayerState(), State::ReadyToMove);
        EXPECT_TRUE(Shark().gameObject().activeSelf());
        EXPECT_EQ(eng::Time::timeScale(), 1);
        EXPECT_EQ((*UserDataManager::instance())[UserDataManager::UserDataType::ReviveCount],
                  revives + 1);
        Step(1);
        EXPECT_EQ(OpenDialogs(), 0);

        if (secondIsThorn) {
            HitArc(true);
            EXPECT_EQ(PlayerState(), State::Dead) << "End at once, then Dead only hides";
        } else {
            // The second death comes from the countdown here, and 5.1 s is just past its
            // five-second limit.
            StepSeconds(5.1f);
        }
        EXPECT_FALSE(Shark().gameObject().activeSelf());
        Step(1);
        EXPECT_EQ(OpenDialogs(), 0) << "no second offer";
        StepSeconds(0.6f);
        EXPECT_TRUE(Played("effect_gameover"));
    }
}

TEST_F(PlayerScreensTest, DecliningTheReviveRestoresTimeAndTheResultComesHalfASecondLater) {
    OfferedDialogs() = {"ReviveDialog"};
    Build();
    SetScore(3);
    HitArc(true);
    Step(1);
    UIDialog* offer = TopDialog();
    ASSERT_NE(offer, nullptr);
    eng::Time::SetTimeScale(0);
    offer->dialogAction.SetValue(Action::Cancel);
    EXPECT_EQ(eng::Time::timeScale(), 1);
    EXPECT_EQ(PlayerState(), State::End);
    Step(1);
    EXPECT_EQ(OpenDialogs(), 0);
    EXPECT_EQ(Animation(), "test_idle") << "the result sequence starts at rest";
    // One step and 0.4 s stay short of the half second, and the 0.2 s that follow carry the run
    // past it.
    StepSeconds(0.4f);
    EXPECT_FALSE(Played("effect_gameover"));
    StepSeconds(0.2f);
    EXPECT_TRUE(Played("effect_gameover"));
}

TEST_F(PlayerScreensTest, AnArcHitDoesNotCancelAReviveOfferUnderWay) {
    OfferedDialogs() = {"ReviveDialog"};
    Build();
    SetScore(3);
    player->StartRoutine(player->StartReviveLogic()); // as the countdown's expiry does
    HitArc(false);                                    // before its dialog is open
    Step(1);
    EXPECT_NE(TopDialog(), nullptr);
    EXPECT_TRUE(player->isReviveOffered());
}
