#include "data/TableLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/PlayerPrefs.h"
#include "gameplay/PlayingGameManager.h"
#include "startup/PlayScene.h"
#include "support/EngineFixture.h"
#include "support/PlayerDataStore.h"

#include <algorithm>

using namespace eng;

class AutoplayRun : public testing_support::EngineTest {
protected:
    testing_support::PlayerDataStore store{"reefdash-autoplay"};
    AutoplayRun() {
        Random::Seed(7);
        PlayScene::Register();
        PlayScene::SetAutoplay(true, 1);
    }
    ~AutoplayRun() override { PlayScene::SetAutoplay(false, 1); }
};

// The real play scene, played by the bot headless, from the first tap to the end of runs.
TEST_F(AutoplayRun, TheBotScoresReachesTheResultsAndRetryStartsTheNextRun) {
    LogCapture log;
    world().LoadSceneNow(PlayScene::Name);
    double best = 0;
    for (int frame = 0; frame < 60 * 400 && log.Count("Regist Back-button.PlayGameDialog") < 2;
         ++frame) {
        Step();
        auto& run = *PlayingGameManager::instance();
        best = std::max(best, static_cast<double>(run[PlayingGameManager::DataType::GameScore]));
    }
    EXPECT_GE(best, 10) << "the bot gets through gaps";
    EXPECT_GE(log.Count("####> Combo: 5", Log::Level::Debug), 1);
    EXPECT_EQ(log.Count("Regist Back-button.ResultDialog"), 1) << "the run ends in its results";
    EXPECT_EQ(log.Count("Regist Back-button.PlayGameDialog"), 2) << "and retry starts the next run";
}
