#include "gameplay/AutoPlayer.h"

#include "PlayFieldFixture.h"
#include "engine/input/Input.h"

using namespace playfield;

namespace {
class AutoPlayerTest : public PlayFieldTest {
protected:
    // Frames until the tapper's first tap is seen, up to `limit`; -1 when none came.
    int FramesUntilTap(int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            Step(1);
            if (eng::Input::GetPointerDown()) return frame;
        }
        return -1;
    }

    // Plays `frames` with a bot of `skill` on half-circle arcs that turn half a turn a
    // second, so that the way opens and closes about once a second; the dashes that ended on
    // an arc and those that arrived.
    struct Dashes {
        int bounced = 0;
        int arrived = 0;
    };
    Dashes Play(float skill, int frames) {
        SetSetting("Object_size_min", 180);
        SetSetting("Object_size_max", 180);
        SetSetting("Rotation_Speed_setting0", 180);
        Build();
        CoolDown();
        eng::SceneObject::Create("AutoPlayer")->AddComponent<AutoPlayer>()->skill = skill;
        Dashes dashes;
        const ObstacleObject* target = Next();
        State last = PlayerState();
        for (int frame = 0; frame < frames; ++frame) {
            Step(1);
            if (eng::Input::GetPointerDown()) Tap(); // this field has no pointer routing
            const State now = PlayerState();
            // A bounce ends like an arrival, at rest, but before the same target.
            if (last != State::ReadyToMove && now == State::ReadyToMove)
                ++(Next() == target ? dashes.bounced : dashes.arrived);
            target = Next();
            last = now;
        }
        return dashes;
    }
};
} // namespace

// Whoever answers the screens over a run holds the tapper meanwhile: no tap may land on them,
// not even the hurried one, and the time held is not counted against its patience.
TEST_F(AutoPlayerTest, HeldItNeverTapsAndItsPatienceWaitsWithIt) {
    constexpr int kPatienceFrames = static_cast<int>(AutoPlayer::kPatience * 60);
    struct Case {
        float skill;    // 1: taps on a clear way at once; 0: waits for an arc, so only hurries
        int freeFrames; // it waits this long unheld before the hold
        int tapAfter;   // frames after the release at the earliest; at most three more
    };
    const Case cases[] = {{1, 0, 1}, {0, 0, kPatienceFrames}, {0, 60, kPatienceFrames - 60}};
    for (const Case& c : cases) {
        Build();
        CoolDown();
        auto* tapper = eng::SceneObject::Create("AutoPlayer")->AddComponent<AutoPlayer>();
        tapper->skill = c.skill;
        ASSERT_EQ(FramesUntilTap(c.freeFrames), -1) << "it waits for an arc";
        tapper->held = true;
        EXPECT_EQ(FramesUntilTap(kPatienceFrames + 60), -1) << "skill " << c.skill;
        tapper->held = false;
        const int frames = FramesUntilTap(kPatienceFrames + 60);
        EXPECT_GE(frames, c.tapAfter) << "skill " << c.skill << ", " << c.freeFrames;
        EXPECT_LE(frames, c.tapAfter + 3) << "skill " << c.skill << ", " << c.freeFrames;
    }
}

// Each time the way opens or closes the bot decides afresh, and a decision is wrong with the
// chance 1 - skill: so about that share of its dashes go into an arc. A wrong decision kept
// through every bounce would tap into the arc again each time the bot is thrown back, most
// dashes would bounce at skill 0.5, and skill would read as a chance to stall on an obstacle
// rather than a rate of wrong decisions.
TEST_F(AutoPlayerTest, AboutOneDashInTenBouncesAtSkillPointNine) {
    struct Case {
        float skill;
        double lowest, highest; // share of the dashes that bounced; at 1 a hurried tap may
    };
    for (const Case& c : {Case{1, 0, 0.05}, Case{0.9f, 0.04, 0.17}, Case{0.5f, 0.38, 0.62}}) {
        const Dashes dashes = Play(c.skill, 60 * 240);
        const int all = dashes.bounced + dashes.arrived;
        ASSERT_GT(all, 100) << "skill " << c.skill;
        const double share = static_cast<double>(dashes.bounced) / all;
        EXPECT_GE(share, c.lowest)
            << "skill " << c.skill << ": " << dashes.bounced << " of " << all;
        EXPECT_LE(share, c.highest)
            << "skill " << c.skill << ": " << dashes.bounced << " of " << all;
    }
}
