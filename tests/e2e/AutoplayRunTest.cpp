#include "data/TableLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "gameplay/PlayingGameManager.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/LoginManager.h"
#include "startup/PlayScene.h"
#include "support/EngineFixture.h"
#include "support/LoopbackService.h"
#include "support/PlayerDataStore.h"
#include "support/TempDir.h"

#include <algorithm>

using namespace eng;

class AutoplayRun : public testing_support::EngineTest {
protected:
    testing_support::PlayerDataStore store{"reefdash-autoplay"};
    // The start-up sequence writes analytics events and registers the device: not in the
    // developer's own data folder, nor with a service someone runs on this machine.
    testing_support::TempDir dataDir{"reefdash-autoplay-data"};
    testing_support::LoopbackService service{testing_support::LoopbackService::Kind::Refuses};
    AutoplayRun() {
        Device::SetDataDirectory(dataDir.path());
        LoginManager::Settings settings;
        settings.PLAYER_API_URL = service.Url();
        LoginManager::Configure(settings);
        Random::Seed(7);
        PlayScene::Register();
        PlayScene::SetAutoplay(true, 1);
    }
    ~AutoplayRun() override {
        PlayScene::SetAutoplay(false, 1);
        AnalyticsSdkLayer::Shutdown();
        LoginManager::Configure(LoginManager::Settings{});
        Device::Reset();
    }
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
