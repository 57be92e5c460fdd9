#pragma once

#include "engine/app/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/PageCarousel.h"
#include "engine/video/ffmpeg/FfmpegVideo.h"
#include "services/AnalyticsManager.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/LoginManager.h"
#include "services/PlayerprefSaveKeys.h"
#include "services/SoundManager.h"
#include "startup/IntroScene.h"
#include "startup/PlayScene.h"
#include "startup/ScreenPilot.h"
#include "storage/UserDataManager.h"
#include "support/PlayerDataStore.h"
#include "support/RecordingAnalytics.h"
#include "support/TempDir.h"
#include "ui/UIDialogManager.h"
#include "util/ExtensionSceneObject.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace journey {

constexpr float kFrame = 1.0f / 60.0f;

// One installation of the game as a fresh launch finds it: a data folder and preferences of
// its own, a new headless engine with the real scenes and movie decoder, the analytics events
// written down. The test is the player on the screens, tapping buttons through the engine's
// input; the bot plays the runs while the test lets it.
class Game {
public:
    using Type = UserDataManager::UserDataType;
    std::vector<std::string> events;

    explicit Game(const std::string& serviceUrl, float skill = 1) {
        eng::Device::SetDataDirectory(_dataDir.path());
        auto backend = std::make_unique<eng::HeadlessBackend>();
        _backend = backend.get();
        _engine = std::make_unique<eng::Engine>(std::move(backend));
        LoginManager::Settings settings;
        settings.PLAYER_API_URL = serviceUrl;
        EXPECT_TRUE(LoginManager::Configure(settings));
        PlayerprefSaveKeys::_int_keys.clear();
        PlayerprefSaveKeys::_float_keys.clear();
        PlayerprefSaveKeys::_string_keys.clear();
        AnalyticsManager::instance().SetSdk(
            std::make_unique<testing_support::RecordingAnalytics>(events));
        // Ready before the start-up asks, so the answer does not come from a worker thread at
        // a frame no test can choose.
        std::promise<void> ready;
        AnalyticsSdkLayer::CheckAndFixDependenciesAsync(
            [&ready](AnalyticsSdkLayer::DependencyStatus) { ready.set_value(); });
        ready.get_future().wait();
        eng::UseFfmpegVideo();
        IntroScene::Register();
        PlayScene::Register();
        PlayScene::SetAutoplay(true, skill);
    }
    ~Game() {
        _engine.reset();
        PlayScene::SetAutoplay(false, 1);
        AnalyticsManager::instance().SetSdk(nullptr);
        AnalyticsSdkLayer::Shutdown();
        eng::Http::Shutdown();
        LoginManager::Configure(LoginManager::Settings{});
        eng::Time::SetTimeScale(1);
    }
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    eng::World& world() { return _engine->world(); }
    void Launch() { world().LoadSceneNow(IntroScene::Name); }
    // As with --no-intro: straight into the start-up.
    void LaunchWithoutIntro() { world().LoadSceneNow(PlayScene::Name); }

    void Frame(float dt = kFrame) {
        _backend->SetFrameTime(dt);
        _engine->Frame();
    }
    // Frames of `dt` until `done` or `limit` seconds; the seconds stepped.
    template <class Done> float StepUntil(Done done, float limit, float dt = kFrame) {
        float stepped = 0;
        while (!done() && stepped < limit) {
            Frame(dt);
            stepped += dt;
        }
        return stepped;
    }
    // Frames of `dt`, each after a millisecond's pause, until `done` or `limit` of wall time:
    // for answers that come over the network. Whether `done` came.
    template <class Done>
    bool StepUntilAnswered(Done done, std::chrono::milliseconds limit, float dt = kFrame) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame(dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // The dialog of type T once it is on top and has been shown (laid out, first frame run),
    // or null after `limit` seconds.
    template <class T> T* WaitFor(float limit, float dt = kFrame) {
        StepUntil([] { return Top<T>() != nullptr; }, limit, dt);
        if (Top<T>()) Frame(dt);
        return Top<T>();
    }

    static UIDialog* Top() { return UIDialogManager::instance()->GetTopDialog(); }
    template <class T> static T* Top() { return dynamic_cast<T*>(Top()); }
    static UserDataManager& User() { return *UserDataManager::instance(); }
    static std::string Music() {
        auto* music = SoundManager::instance()->backgroundMusic();
        return music && music->clip ? music->clip->name() : "";
    }
    // Lets the bot play (or stops it) in the scene now loaded.
    static void Bot(bool playing) {
        for (ScreenPilot* bot : eng::SceneObject::FindObjectsOfType<ScreenPilot>(true))
            bot->gameObject().SetActive(playing); // the pilot and its tapper
    }

    static eng::SceneObject* Child(const UIDialog& dialog, std::string_view name) {
        auto* found = ExtensionSceneObject::FindChildMatch<eng::Transform>(
            &const_cast<UIDialog&>(dialog).transform(), name, false);
        return found ? &found->gameObject() : nullptr;
    }
    // A finger down and up on the named object of `dialog`, then the frame that sees it.
    void Tap(const UIDialog& dialog, std::string_view name) {
        eng::SceneObject* target = Child(dialog, name);
        if (!target) {
            ADD_FAILURE() << "no " << name << " to tap";
            return;
        }
        const eng::Vector2 at = target->transform().position().xy();
        eng::Input::PushPointer({eng::PointerEvent::Phase::Down, 0, at});
        eng::Input::PushPointer({eng::PointerEvent::Phase::Up, 0, at});
        Frame();
    }
    // A drag of more than half a page across the carousel (+1: to the next page), then the
    // frames until it has settled.
    void Swipe(eng::PageCarousel& carousel, int pages) {
        ScreenPilot::Swipe(carousel, pages);
        Frame();
        Settle(carousel);
    }
    void Settle(const eng::PageCarousel& carousel) {
        StepUntil([&carousel] { return !carousel.moving(); }, 5);
        EXPECT_FALSE(carousel.moving());
    }

private:
    testing_support::TempDir _dataDir{"reefdash-journey-data"};
    testing_support::PlayerDataStore _store{"reefdash-journey"};
    eng::HeadlessBackend* _backend = nullptr;
    std::unique_ptr<eng::Engine> _engine;
};

} // namespace journey
