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
