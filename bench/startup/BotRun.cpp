#include "BotRun.h"

#include "engine/app/EngineConfig.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "gameplay/FeverGauge.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/PlayGameStaticData.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/LoginManager.h"
#include "startup/PlayScene.h"
#include "tests/support/TestEngineConfig.h"

#include <algorithm>
#include <fstream>
#include <unistd.h>

// The offscreen picture, drawn only while switched on.
class BotRun::Switch : public eng::Backend {
public:
    explicit Switch(std::unique_ptr<eng::OffscreenBackend> picture)
        : _picture(std::move(picture)) {}
    eng::OffscreenBackend& picture() { return *_picture; }
    bool drawing = true;

    void PollInput() override { _picture->PollInput(); }
    float NextFrameDelta() override { return _picture->NextFrameDelta(); }
    double RealtimeNow() const override { return _picture->RealtimeNow(); }
    void Render(eng::World& world) override {
        if (drawing) _picture->Render(world);
    }

private:
    std::unique_ptr<eng::OffscreenBackend> _picture;
};

BotRun::BotRun(float skill) {
    eng::EngineConfig config = testing_support::TestEngineConfig();
    config.logLevel = eng::Log::Level::Off; // a refused service and its retries are expected
    config.dataDirectory = _data.path();
    config.preferencesFile = "prefs.sqlite";
    config.seed = 6;
    eng::Configure(config);
    LoginManager::Settings settings;
    settings.PLAYER_API_URL = _service.Url();
    LoginManager::Configure(settings);
    PlayScene::Register();
    PlayScene::SetAutoplay(true, skill);
    auto offscreen = eng::OffscreenBackend::Create();
    if (!offscreen) std::abort();
    _picture = offscreen.get();
    auto backend = std::make_unique<Switch>(std::move(offscreen));
    _switch = backend.get();
    _engine = std::make_unique<eng::Engine>(std::move(backend));
    _engine->world().LoadSceneNow(PlayScene::Name);
}

BotRun::~BotRun() {
    _engine.reset();
    eng::PlayerPrefs::Close();
    PlayScene::SetAutoplay(false, 1);
    AnalyticsSdkLayer::Shutdown();
    LoginManager::Configure(LoginManager::Settings{});
    eng::Device::Reset();
}

void BotRun::SetDrawing(bool drawing) {
    _switch->drawing = drawing;
}

PlayGameStaticData* BotRun::Registry() {
    PlayGameStaticData* registry = PlayGameStaticData::StaticData;
    return registry && registry->_ObstacleControl && registry->_PlayerControl ? registry : nullptr;
}

void BotRun::Frame() {
    PlayGameStaticData* registry = Registry();
    // Only once the run is under way: the gauge is idle in the lobby.
    if (_shielded && _reached > 0 && registry && registry->_FeverGauge &&
        registry->_FeverGauge->RemainingTime() <= 0)
        registry->_FeverGauge->SetFill(1); // a full gauge starts a fever in this frame
    _engine->Frame();
    Count();
}

bool BotRun::PlayUntilNoFever(long maxFrames) {
    for (long frame = 0; frame < maxFrames; ++frame) {
        PlayGameStaticData* registry = Registry();
        if (!registry || !registry->_FeverGauge || registry->_FeverGauge->RemainingTime() <= 0)
            return true;
        Frame();
    }
    return false;
}

void BotRun::Count() {
    PlayGameStaticData* registry = Registry();
    if (!registry) return;
    ObstacleControl* course = registry->_ObstacleControl;
    if (_course.get() != course) { // a new run: a retry or a return home loads the scene afresh
        _course = eng::Ref<ObstacleControl>(course);
        _target = {};
        _reached = 0;
    }
    ObstacleObject* target = course->GetNextObstacleForCollision();
    if (_target.get() == target) return;
    if (_target) _longest = std::max(_longest, ++_reached);
    _target = eng::Ref<ObstacleObject>(target);
}

bool BotRun::PlayUntil(long obstacles, long maxFrames) {
    for (long frame = 0; frame < maxFrames; ++frame) {
        if (_reached >= obstacles) return true;
        Frame();
    }
    return _reached >= obstacles;
}

long ResidentBytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}
