/*
 * Checks the run's combo counter and its observable values without a scene, calling the manager
 * directly as arrivals and hits would.
 */
#include "gameplay/PlayingGameManager.h"

#include "engine/core/Log.h"
#include "support/EngineFixture.h"

#include <vector>

using eng::LogCapture;
using testing_support::EngineTest;
using DataType = PlayingGameManager::DataType;

class PlayingGameManagerTest : public EngineTest {
protected:
    PlayingGameManager& run = *PlayingGameManager::instance();
    int Arrive() {
        run.AddComboCount();
        return run.comboCount.Value();
    }
    void Hit() {
        run.InitComboCount();
        run.FailToOneTimeSuccess();
    }
};

TEST_F(PlayingGameManagerTest, ComboRiseResetAndReArm) {
    LogCapture log;
    EXPECT_EQ(Arrive(), 1) << "the first arrival of a run";
    EXPECT_EQ(Arrive(), 2);
    Hit();
    Hit(); // several hits act as one
    EXPECT_EQ(run.comboCount.Value(), 0);
    // A braced list is evaluated left to right, so these are three arrivals in order. The first
    // one after a hit only re-arms the combo and leaves it at 0.
    std::vector<int> after{Arrive(), Arrive(), Arrive()};
    EXPECT_EQ(after, (std::vector<int>{0, 1, 2}));
    // The combo reached 2 twice: on the second arrival of the run and on the third after the hits.
    EXPECT_EQ(log.Count("####> Combo: 2", eng::Log::Level::Debug), 2);
}

TEST_F(PlayingGameManagerTest, ValuesStartAtZeroNotifyOnlyOnChangeAndInitResets) {
    int notified = 0;
    run.Get(DataType::GameScore).Subscribe([&](double) { ++notified; });
    EXPECT_EQ(static_cast<double>(run[DataType::GameScore]), 0);
    run[DataType::GameScore] = 5;
    run[DataType::GameScore] = 5;
    EXPECT_EQ(notified, 2) << "once on subscribe, once for the change";
    run.Init();
    EXPECT_EQ(static_cast<double>(run[DataType::GameScore]), 0);
}
