#include "gameplay/FeverGauge.h"

#include "PlayFieldFixture.h"

#include <memory>
#include <vector>

using namespace playfield;

namespace {
constexpr float kFrame = 0.0625f; // exact in binary: fills and timers add up without drift

// The run's gauge with no HUD and no screens: a family item is a step of 0.25, a fever lasts
// 5 s.
class FeverGaugeTest : public PlayFieldTest {
protected:
    FeverGaugeTest() {
        settings["Fever_time"] = 5;
        settings["Fever_gauge_charge"] = 25;
        settings["Fever_Family_shark"] = 10;
        settings["Fever_gauge_max"] = 100;
        LoadSettings();
    }

    void AddFamilyItem() { run().familyItemCount.SetValue(run().familyItemCount.Value() + 1); }
    // The fills seen after each of `frames` frames.
    std::vector<float> Fills(int frames) {
        std::vector<float> seen;
        for (int i = 0; i < frames; ++i) {
            Step(1, kFrame);
            seen.push_back(gauge->fill.Value());
        }
        return seen;
    }
};
} // namespace

TEST_F(FeverGaugeTest, IdleUntilTheRunBeginsThenAStepClimbsByTheFrameTimeUpToItsSize) {
    Build();
    AddFamilyItem();
    EXPECT_EQ(Fills(3), std::vector<float>(3, 0)) << "nothing charges before the run begins";
    gauge->Begin();
    EXPECT_EQ(gauge->fill.Value(), 0) << "the opening step was aimed, then the gauge emptied";
    EXPECT_EQ(Fills(6), (std::vector<float>{0.0625f, 0.125f, 0.1875f, 0.25f, 0.25f, 0.25f}));
    gauge->SetFill(0.5f);
    run().comboCount.SetValue(5); // "Fever_charge_start" 5: a combo step of 0.1
    EXPECT_EQ(gauge->fill.Value(), 0.5625f) << "the first climb comes at once";
    EXPECT_EQ(Fills(2), (std::vector<float>{0.625f, 0.625f})) << "the last one may overshoot";
}

TEST_F(FeverGaugeTest, ItsSettingsAreTheOnesOfTheMomentTheRunBegan) {
    Build();
    gauge->Begin();
    SetSetting("Fever_gauge_charge", 50);
    SetSetting("Fever_time", 1);
    Fills(8); // the opening step
    gauge->SetFill(0.5f);
    AddFamilyItem();
    Fills(8);
    EXPECT_FLOAT_EQ(gauge->fill.Value(), 0.75f);
    gauge->SetFill(1);
    Step(1, kFrame);
    ASSERT_TRUE(run().IsFever);
    EXPECT_EQ(gauge->RemainingTime(), 5);
}

TEST_F(FeverGaugeTest, AFullGaugeRunsOneFeverThatHoldsTheCountdownAndRestartsItAtTheEnd) {
    Build();
    auto starts = std::make_shared<int>(0);
    auto ends = std::make_shared<int>(0);
    gauge->feverStarted.Subscribe([starts] { ++*starts; });
    gauge->feverEnded.Subscribe([ends] { ++*ends; });
    gauge->Begin();
    Step(32, kFrame); // 2 s on the countdown; the opening step is over
    EXPECT_EQ(gauge->RemainingTime(), 0) << "no fever yet";

    gauge->SetFill(1);
    Step(1, kFrame);
    const float held = player->deadTimer();
    ASSERT_GT(held, 1.9f);
    EXPECT_EQ(*starts, 1);
    EXPECT_TRUE(run().IsFever);
    EXPECT_TRUE(run().StartToReduce.Value());
    EXPECT_EQ(gauge->RemainingTime(), 5);
    Step(48, kFrame); // 3 s in
    EXPECT_EQ(gauge->RemainingTime(), 2);
    EXPECT_FALSE(run().feverPreEnd);
    Step(16, kFrame);
    EXPECT_TRUE(run().feverPreEnd) << "the last second";
    EXPECT_EQ(player->deadTimer(), held) << "the countdown stands still through a fever";

    Step(17, kFrame); // the frame that finds the timer spent
    EXPECT_EQ(*ends, 1);
    EXPECT_FALSE(run().IsFever);
    EXPECT_FALSE(run().StartToReduce.Value());
    EXPECT_FALSE(run().feverPreEnd);
    EXPECT_EQ(gauge->fill.Value(), 0);
    EXPECT_EQ(gauge->RemainingTime(), 0);
    EXPECT_LT(player->deadTimer(), 2 * kFrame) << "the countdown starts again";
    Step(32, kFrame);
    EXPECT_EQ(*starts, 1) << "one fever per full gauge";
}
