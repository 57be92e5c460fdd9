#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/Device.h"
#include "engine/net/HttpClient.h"
#include "services/AnalyticsManager.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/LoginManager.h"
#include "services/SoundManager.h"
#include "startup/InitializeScene.h"
#include "startup/PlayScene.h"
#include "support/EngineFixture.h"
#include "support/PlayerDataStore.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"
#include "ui/LoadingPanel.h"
#include "ui/LobbyDialog.h"
#include "ui/UIDialogManager.h"
#include "util/SceneLoader.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The real "PlayScene" on a fresh installation: preferences, data folder and device of the
// test's own, funnel events written down, the log captured. The analytics layer is made ready
// beforehand, so its readiness is reported at once when the sequence asks (it is otherwise
// reported from a worker thread at a moment no test can choose).
class StartupTest : public EngineTest {
protected:
    PlayerDataStore store{"reefdash-startup"};
    TempDir dataDir{"reefdash-startup-data"};
    eng::LogCapture log;
    std::vector<std::string> events;

    StartupTest() {
        eng::Device::SetDataDirectory(dataDir.path());
        eng::Device::SetUniqueIdentifierOverride("device-startup-test");
        eng::Device::SetLanguageOverride("en");
        AnalyticsManager::instance().SetSdk(std::make_unique<RecordingAnalytics>(events));
        PlayScene::Register();
        std::promise<void> ready;
        AnalyticsSdkLayer::CheckAndFixDependenciesAsync(
            [&ready](AnalyticsSdkLayer::DependencyStatus) { ready.set_value(); });
        ready.get_future().wait();
    }
    ~StartupTest() override {
        AnalyticsManager::instance().SetSdk(nullptr);
        AnalyticsSdkLayer::Shutdown();
        eng::Http::Shutdown();
        eng::Http::SetTimeouts(eng::Http::kDefaultConnectTimeout, eng::Http::kDefaultTotalTimeout);
        LoginManager::Configure(LoginManager::Settings{});
        eng::Device::Reset();
        eng::Time::SetTimeScale(1);
    }

    static void UseService(const std::string& url) {
        LoginManager::Settings settings;
        settings.PLAYER_API_URL = url;
        LoginManager::Configure(settings);
    }

    static UIDialogManager& dialogs() { return *UIDialogManager::instance(); }
    static LobbyDialog* Lobby() { return dialogs().Find<LobbyDialog>(); }
    static std::string Music() {
        auto* music = SoundManager::instance()->backgroundMusic();
        return music && music->clip ? music->clip->name() : "";
    }
    // Loads "PlayScene" the way the results and the lobby do, and runs the frame that loads it.
    void Reload() {
        SceneLoader::LoadScene(PlayScene::Name);
        Step();
    }
    // Steps frames of `dt` until `done` or `limit` seconds; returns the seconds stepped.
    template <class Done> float StepUntil(Done done, float limit, float dt = 1.0f / 60.0f) {
        float stepped = 0;
        while (!done() && stepped < limit) {
            Step(1, dt);
            stepped += dt;
        }
        return stepped;
    }
};

} // namespace testing_support
