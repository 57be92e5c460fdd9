/*
 * Drives the shark controller through built scenes: a case feeds it taps, arc hits and frame
 * times, then reads back the player's state, the shark's place and the course. Time moves by
 * stepping the world, so cool-down, dash, bounce and countdown are checked as sums of frame times.
 * A tap needs a resting player and a finished cool-down, which is why many cases go through
 * FirstArrival and CoolDown before the dash they are about. Looping cases call Build again for a
 * fresh scene, while the fixture's own members carry over.
 */
#include "PlayFieldFixture.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "gameplay/EffectManager.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace playfield;
using eng::LogCapture;
using eng::Vector3;

namespace {
class PlayerTest : public PlayFieldTest {
protected:
    PlayerTest() {
        eng::Device::SetVibrator([this] { ++vibrations; });
    }
    // The counting lambda holds a pointer to this object, so the device is reset before the object
    // is gone.
    ~PlayerTest() override { eng::Device::Reset(); }

    int vibrations = 0;
};
} // namespace

TEST_F(PlayerTest, TheCharacterIsMadeInTheWorldContainerAndMeasuredThere) {
    Build();
    ASSERT_TRUE(player->_PlayerObject);
    EXPECT_EQ(&Shark().parent()->gameObject(), &worldContainer->gameObject());
    EXPECT_EQ(player->_PlayerWorldSize, kSharkWidth);
    EXPECT_EQ(Animation(), "test_idle") << "the state handler starts at rest";
}

TEST_F(PlayerTest, WithoutACharacterNothingIsControlledAndTheErrorIsLogged) {
    for (const char* path : {"", "Test/NoSuchShark"}) {
        UseCharacterTemplate(path);
        // Opened before Build, because the error is logged while the scene comes up, and made anew
        // per path so that the count of 1 belongs to this path alone.
        LogCapture log;
        Build();
        EXPECT_FALSE(player->_PlayerObject);
        EXPECT_EQ(log.Count("must need serialized player game object", eng::Log::Level::Error), 1);
        CoolDown();
        Tap();
        Step(30);
        EXPECT_TRUE(course->passedObstacles().empty()) << "'" << path << "'";
    }
}

TEST_F(PlayerTest, ACharacterWithoutAnimatorIsLoggedAndStillPlays) {
    eng::Templates::Register("Test/StillShark", [](eng::SceneObject& root) {
        root.AddComponent<eng::RectTransform>()->sizeDelta = {kSharkWidth, kSharkWidth};
    });
    UseCharacterTemplate("Test/StillShark");
    LogCapture log;
    Build();
    EXPECT_EQ(log.Count("no animator", eng::Log::Level::Error), 1);
    FirstArrival();
    EXPECT_EQ(course->passedObstacles().size(), 1u);
}

TEST_F(PlayerTest, TapsCountOnlyAfterMoreThanAQuarterSecondEvenOnceTheDashHasLanded) {
    Build(); // 1/60 s counted
    Tap();
    EXPECT_EQ(PlayerState(), State::ReadyToMove) << "no tap in the first 0.25 s";
    Step(1, 0.125f);
    Tap();
    EXPECT_EQ(PlayerState(), State::ReadyToMove);
    Step(1, 0.125f); // 0.267 s
    Tap();
    EXPECT_EQ(PlayerState(), State::Moving);
    EXPECT_TRUE(Played("effect_dingling"));
    Step(1, 0.125f); // a dash of no length lands
    ASSERT_EQ(PlayerState(), State::ReadyToMove);
    Tap();
    EXPECT_EQ(course->passedObstacles().size(), 1u) << "the cool-down still runs";
    EXPECT_FALSE(player->canMove());
    // The accepted tap restarted the count: the landing frame gave 0.125 s and this step makes
    // 0.25 s. Both are exact in binary, so a strict comparison keeps the tap out here, not
    // rounding.
    Step(1, 0.125f);
    EXPECT_FALSE(player->canMove()) << "exactly 0.25 s is not enough";
    Step(1, 0.125f);
    EXPECT_TRUE(player->canMove());
}

TEST_F(PlayerTest, TapsDuringADashOrABounceAreIgnored) {
    Build();
    FirstArrival();
    PlaceNext({0, 3300, 0}); // a dash of 1.32 s
    CoolDown();
    Tap();
    // The dash needs 3300 / 2500 = 1.32 s and a cool-down takes 16 / 60 = 0.267 s, so the next tap
    // falls in mid-flight with the cool-down over, and only the state can refuse it.
    CoolDown();
    ASSERT_TRUE(player->canMove());
    Tap();
    EXPECT_TRUE(player->canMove()) << "a tap taken would have started the cool-down";
    EXPECT_EQ(PlayerState(), State::Moving);
    HitArc(false);
    EXPECT_EQ(PlayerState(), State::Moving) << "the bounce keeps the state";
    Tap();
    EXPECT_TRUE(player->canMove());
    EXPECT_GT(StepUntilReady(1.0f / 60), 0) << "at rest once the bounce is over";
    Tap();
    EXPECT_FALSE(player->canMove());
}

TEST_F(PlayerTest, ADashOverADistanceTakesItOverTheSpeedSquared) {
    struct Case {
        bool fever;
        float seconds;
    };
    // The divisor is the speed squared: 50 gives 330 / 2500 = 0.132 s, and 65 in fever gives 330 /
    // 4225 = 0.078 s.
    for (const Case& c : {Case{false, 330.0f / 2500}, Case{true, 330.0f / 4225}}) {
        Build();
        FirstArrival();
        PlaceNext({0, 330, 0});
        const Vector3 end = Next()->transform().localPosition();
        CoolDown();
        run().IsFever = c.fever;
        Step(1, 0.001f); // the tap's own step uses this frame's time
        Tap();
        const int frames = StepUntilReady(0.001f);
        // A landing shows on a whole frame of 1 ms, so the window is wider on the late side: 0.132
        // s allows 132 to 134 frames.
        EXPECT_GE(frames * 0.001f, c.seconds - 0.0005f) << "fever " << c.fever;
        EXPECT_LE(frames * 0.001f, c.seconds + 0.0025f) << "fever " << c.fever;
        EXPECT_LT((Shark().localPosition() - end).magnitude(), 1e-3f);
    }
}

TEST_F(PlayerTest, AnArrivalScoresCountsTheComboAdvancesTheCourseAndFacesTheNextTarget) {
    SetSetting("Star_appar_chance", 0);
    SetSetting("Shark_appar_chance", 0);
    Build();
    // Both pointers are taken before the tap, as the arrival shifts the course: the obstacle at
    // index 1 then becomes Next().
    ObstacleObject* first = Next();
    ObstacleObject* second = course->pendingObstacles()[1].get();
    CoolDown();
    player->InitDeadTime();
    Step(10);
    ASSERT_GT(player->deadTimer(), 0);
    Tap(); // the shark starts in the first obstacle: a dash of no length
    Step(1);
    EXPECT_EQ(PlayerState(), State::ReadyToMove);
    EXPECT_EQ(Score(), 1) << "a water drop";
    EXPECT_EQ(run().comboCount.Value(), 1);
    EXPECT_EQ(player->deadTimer(), 0);
    EXPECT_EQ(course->GetPreObstacle(), first);
    EXPECT_EQ(Next(), second);
    const Vector3 d = second->transform().localPosition() - Shark().localPosition();
    // The angle runs counter-clockwise from straight up: an offset of (300, 300) gives atan2(-300,
    // 300), which is -45 degrees, a turn to the right.
    EXPECT_NEAR(Shark().localRotation(), std::atan2(-d.x, d.y) * eng::math::Rad2Deg, 1e-3f)
        << "its top points at the next obstacle";
    EXPECT_EQ(Animation(), "test_idle");
    CoolDown();
    Tap();
    EXPECT_EQ(Animation(), "test_dash");
}

TEST_F(PlayerTest, CrazyModeCountsDownToItsOwnLimit) {
    UserDataManager::instance()->IsHellMode = true; // "Die_time_stop_hard" 35: 3.5 s
    Build();
    SetScore(1);
    player->InitDeadTime();
    // 28 steps of 0.125 s make exactly 3.5 s, which does not yet pass the limit; the next one
    // makes 3.625 s.
    Step(28, 0.125f);
    EXPECT_FALSE(player->isReviveOffered());
    Step(1, 0.125f);
    EXPECT_TRUE(player->isReviveOffered());
}

TEST_F(PlayerTest, ABounceGlidesByTheFrameTimeSquaredAndEndsWithinThirtyOfItsTarget) {
    struct Case {
        float dt;
        float factor;
    };
    // The factor is Return_Speed 400 times the frame time squared, 0.111 at 1/60 s and 0.444 at
    // 1/30 s. From 0 towards -500 the first two steps reach -55.6 and -104.9 in the one case,
    // -222.2 and -345.7 in the other.
    for (const Case& c : {Case{1.0f / 60, 400.0f / 3600}, Case{1.0f / 30, 400.0f / 900}}) {
        Build();
        // The hit takes the bounce's first step at once with the time of the last frame, so a
        // frame of the case's own length must come before it.
        Step(1, c.dt);
        HitArc(false); // nothing passed yet: the bounce goes to (0, -500)
        EXPECT_TRUE(Played("effect_whale"));
        const float first = -500 * c.factor;
        EXPECT_NEAR(Shark().localPosition().y, first, 1e-2f) << "its first step is at once";
        Step(1, c.dt);
        EXPECT_NEAR(Shark().localPosition().y, first + (-500 - first) * c.factor, 1e-2f);
        // The distance left shrinks by the factor each frame: 500 x 0.889^24 is 29.6, so about 24
        // frames reach the margin of 30 at 1/60 s, and 5 frames do at 1/30 s.
        StepSeconds(5, c.dt);
        const float rest = Shark().localPosition().y;
        EXPECT_NEAR(rest, -500, 30);
        Step(1, c.dt);
        EXPECT_EQ(Shark().localPosition().y, rest) << "the bounce is over";
    }
}

TEST_F(PlayerTest, AnArcHitDuringADashStopsItAndBouncesToThePassedObstacle) {
    Build();
    FirstArrival();
    const Vector3 home = course->GetPreObstacle()->transform().localPosition();
    PlaceNext({0, 3300, 0});
    CoolDown();
    Tap();
    Step(20);
    ObstacleCircle& arc =
        *Next()->transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<ObstacleCircle>();
    // The fixture's settings make arcs of no length, so this one is filled to a whole circle. Its
    // ring is 200 wide, which puts a shark 100 below the centre right on the line.
    arc._image->fillAmount = 1;
    Shark().SetPosition(arc.transform().position() + Vector3{0, -100, 0});
    ASSERT_TRUE(arc.CollisionCheck());
    EXPECT_GT(StepUntilReady(1.0f / 60), 0);
    EXPECT_LT((Shark().localPosition() - home).magnitude(), 30);
    EXPECT_EQ(course->GetPreObstacle()->transform().localPosition(), home) << "no arrival";
}

TEST_F(PlayerTest, TheWarningIsAnnouncedNearTheLimitAndWithdrawnOnAnArrival) {
    Build();
    FirstArrival(); // a water drop: the countdown may warn
    PlaceNext({0, 330, 0});
    // Kept by a shared record, as the controller outlives the test body.
    auto heard = std::make_shared<std::vector<bool>>();
    player->hurryWarning.Subscribe([heard](bool on) { heard->push_back(on); }); // false at once
    // The limit is 5 s and the warning comes 2 s ahead of it, so it is due at 3 s: nothing new is
    // heard by 2.9 s, but it is by 3.2 s.
    StepSeconds(2.9f);
    EXPECT_EQ(*heard, std::vector<bool>{false});
    StepSeconds(0.3f);
    EXPECT_EQ(*heard, (std::vector<bool>{false, true}));
    CoolDown();
    Tap();
    ASSERT_GT(StepUntilReady(1.0f / 60), 0);
    EXPECT_EQ(*heard, (std::vector<bool>{false, true, false}));
}

TEST_F(PlayerTest, TheReviveOfferIsAnsweredBackToTheRunAndAnOfferNobodyHearsIsDeclined) {
    struct Case {
        const char* what;
        bool heard;
        bool accepted;
        State after;
    };
    // An offer without a listener ends like a refusal, but within the same step, with no wait in
    // Dead.
    const Case cases[] = {{"accepted", true, true, State::ReadyToMove},
                          {"declined", true, false, State::End},
                          {"nobody listens", false, false, State::End}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vibrations = 0;
        Build();
        SetScore(3);
        auto offers = std::make_shared<int>(0);
        if (c.heard) player->reviveOffer.Subscribe([offers] { ++*offers; });
        HitArc(true);
        EXPECT_EQ(*offers, 0) << "the offer comes at the end of the frame";
        Step(1);
        EXPECT_EQ(*offers, c.heard ? 1 : 0);
        EXPECT_EQ(vibrations, 1);
        EXPECT_TRUE(player->isReviveOffered());
        if (c.heard) {
            EXPECT_EQ(PlayerState(), State::Dead) << "waiting for the answer";
            eng::Time::SetTimeScale(0); // what a screen showing the offer does
            c.accepted ? player->Revive() : player->DeclineRevive();
        }
        EXPECT_EQ(PlayerState(), c.after);
        // Either answer must undo the listener's pause, or the game would stay frozen at scale 0.
        EXPECT_EQ(eng::Time::timeScale(), 1);
        EXPECT_EQ(Shark().gameObject().activeSelf(), c.accepted);
        Step(1);
        EXPECT_EQ(*offers, c.heard ? 1 : 0) << "one offer a run";
    }
}

TEST_F(PlayerTest, TheResultIsDueHalfASecondAfterTheEndWithTheScoreAndAfterItsSound) {
    Build();
    SetScore(7);
    auto due = std::make_shared<std::vector<int>>();
    auto soundFirst = std::make_shared<bool>(false);
    // The sound is looked up inside the callback, because a check made afterwards could not tell
    // whether it came before the result.
    player->resultDue.Subscribe([due, soundFirst](int score) {
        due->push_back(score);
        *soundFirst = Played("effect_gameover");
    });
    player->PlayerSetState(State::End);
    StepSeconds(0.4f);
    EXPECT_TRUE(due->empty());
    StepSeconds(0.2f);
    EXPECT_EQ(*due, std::vector<int>{7});
    EXPECT_TRUE(*soundFirst);
    EXPECT_FALSE(Shark().gameObject().activeSelf());
}

// Once the countdown ends the run (or sets its revive offer going) the hidden shark is out
// of play: its dash must not land, score or rest, whether the offer is heard or not.
TEST_F(PlayerTest, ADashInFlightWhenTheCountdownEndsTheRunDoesNotLand) {
    for (bool heard : {false, true}) {
        SCOPED_TRACE(heard ? "offer heard" : "nobody listens");
        Build();
        if (heard) player->reviveOffer.Subscribe([] {});
        FirstArrival();
        ObstacleObject* passed = course->GetPreObstacle();
        const double score = Score();
        PlaceNext({0, 3300, 0}); // a dash of 1.32 s
        // The limit falls at 5 s and the landing would come at 4.5 + 1.32 = 5.82 s. The steps end
        // at 6.6 s, so a dash still running would have landed before the last checks.
        StepSeconds(4.5f);
        Tap();
        StepSeconds(0.6f); // the 5 s limit passes half way
        ASSERT_TRUE(player->isReviveOffered());
        StepSeconds(1.5f);
        EXPECT_EQ(Score(), score);
        EXPECT_EQ(PlayerState(), heard ? State::Dead : State::End);
        EXPECT_EQ(course->GetPreObstacle(), passed) << "no arrival";
    }
}

// A thorned arc sweeping over where the hidden shark was must do nothing once the run is
// over or waiting on its offer: no spike, no state change, no combo reset.
TEST_F(PlayerTest, ArcsLeaveTheHiddenSharkAloneOnceTheRunIsOut) {
    for (bool heard : {false, true}) {
        SCOPED_TRACE(heard ? "offer heard" : "nobody listens");
        Build();
        if (heard) player->reviveOffer.Subscribe([] {});
        SetScore(3);
        run().comboCount.SetValue(3);
        player->InitDeadTime();
        StepSeconds(5.1f);
        ASSERT_TRUE(player->isReviveOffered());
        const State out = PlayerState();
        ASSERT_EQ(out, heard ? State::Dead : State::End);
        // Full circles with thorns make a hit fatal, so a shark still in play could not be touched
        // without it showing.
        for (ObstacleCircle* arc : Arcs(*Next())) {
            arc->_image->fillAmount = 1;
            arc->_circleType = ObstacleCircle::CircleType::Thorn;
        }
        ObstacleCircle& arc = *Arcs(*Next()).front();
        // 90 below the centre is 10 inside the inner ring's radius of 100, well within the shark's
        // half width of 30.
        Shark().SetPosition(arc.transform().position() + Vector3{0, -90, 0});
        EXPECT_FALSE(arc.CollisionCheck());
        Step(1);
        EXPECT_FALSE(Played("effect_spike"));
        EXPECT_EQ(PlayerState(), out);
        EXPECT_EQ(run().comboCount.Value(), 3);
    }
}

// A thorn hit and the countdown's expiry in one frame: the revive offered must stand, and a
// revive taken must not be ended by the expiry's own death half a second later.
TEST_F(PlayerTest, ARevivePlayerTakesIsNotEndedByAnExpiryInTheSameFrame) {
    Build();
    SetScore(3);
    auto offers = std::make_shared<int>(0);
    auto due = std::make_shared<int>(0);
    player->reviveOffer.Subscribe([offers] { ++*offers; });
    player->resultDue.Subscribe([due](int) { ++*due; });
    player->InitDeadTime();
    // 99 frames of 0.05 s leave the countdown just short of 5 s; the 0.1 s step then takes it to
    // 5.05 s in the frame that also delivers the thorn's offer.
    StepSeconds(4.95f, 0.05f);
    HitArc(true); // the offer comes at the end of the next frame, in which the limit passes
    Step(1, 0.1f);
    ASSERT_EQ(*offers, 1);
    EXPECT_EQ(PlayerState(), State::Dead) << "waiting for the answer";
    player->Revive();
    // One second outlasts the half second between an end and its result, so a late death from the
    // expiry would show here.
    StepSeconds(1);
    EXPECT_EQ(PlayerState(), State::ReadyToMove);
    EXPECT_TRUE(Shark().gameObject().activeSelf());
    EXPECT_EQ(*due, 0) << "no result over the revived run";
}

TEST_F(PlayerTest, TheDeviceVibratesOnADeathOnlyWithTheVibrationSwitchOn) {
    struct Case {
        const char* death;
        bool thorn; // else the countdown's expiry
        double vibrate;
        int vibrations;
    };
    const Case cases[] = {{"thorn, switch on", true, 1, 1},
                          {"thorn, switch off", true, 0, 0},
                          {"countdown, switch on", false, 1, 1},
                          {"countdown, switch off", false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.death);
        vibrations = 0;
        (*UserDataManager::instance())[UserDataManager::UserDataType::IsVibrate] = c.vibrate;
        Build();
        SetScore(3);
        player->InitDeadTime();
        if (c.thorn) HitArc(true);
        // A thorn's offer needs just a few frames, far from the 5 s limit, while the countdown
        // cases step past it, so the two deaths stay apart.
        StepSeconds(c.thorn ? 0.1f : 5.1f);
        ASSERT_TRUE(player->isReviveOffered());
        EXPECT_EQ(vibrations, c.vibrations);
    }
}

// The bounce puff shows where the shark is, in the shark's own container, and goes back to
// its pool when its particles stop: bounce after bounce leaves nothing behind.
TEST_F(PlayerTest, EveryBouncePuffShowsAtTheSharkAndLeavesWhenItsParticlesStop) {
    eng::Templates::Register(std::string(EffectManager::FILE_PATH) + "Debuff_01",
                             [](eng::SceneObject& root) {
                                 auto* ps = root.AddComponent<eng::ParticleSystem>();
                                 // The three particles leave at 0 s and live 0.3 s, longer than
                                 // the 0.2 s cycle, so the puff is over well within the 1 s
                                 // stepped after a bounce.
                                 ps->duration = 0.2f;
                                 ps->bursts = {{0, 3}};
                                 ps->startLifetime = {0.3f, 0.3f};
                             });
    Build();
    EffectManager::instance()->InitEffectManager();
    const auto puffs = [](bool activeOnly) {
        std::vector<eng::SceneObject*> found;
        for (auto* ps : eng::SceneObject::FindObjectsOfType<eng::ParticleSystem>(true)) {
            if (ps->gameObject().name() == "Debuff_01" &&
                (!activeOnly || ps->gameObject().activeSelf()))
                found.push_back(&ps->gameObject());
        }
        return found;
    };
    for (int bounce = 0; bounce < 20; ++bounce) {
        SCOPED_TRACE(bounce);
        // The place shifts by 15 a round, from 0 to 285, so a puff shown where an earlier bounce
        // began would fail the distance check.
        Shark().SetLocalPosition({15.0f * static_cast<float>(bounce), -200, 0});
        const Vector3 hitAt = Shark().position();
        HitArc(false); // the bounce's first step moves the shark at once
        const auto shown = puffs(true);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->transform().parent(), Shark().parent());
        EXPECT_LT((shown[0]->transform().position() - hitAt).magnitude(), 1e-3f);
        ASSERT_GT(StepUntilReady(1.0f / 60), 0);
        StepSeconds(1);
        EXPECT_TRUE(puffs(true).empty()) << "its particles have stopped";
    }
    // Twenty bounces and still three objects, counting inactive ones: the puffs are reused, with
    // no copy made beyond the pool.
    EXPECT_EQ(puffs(false).size(), 3u) << "only the pool's own";
}
