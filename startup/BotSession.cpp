/*
 * Runs the play scene under the bot and measures how far it gets. The constructor puts the
 * process-wide settings in place, then makes the engine and loads the scene; each Frame advances
 * the engine and compares the course's next obstacle with the remembered one.
 */
#include "startup/BotSession.h"

#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/PlayGameStaticData.h"
#include "services/AnalyticsSdkLayer.h"
#include "startup/PlayScene.h"

#include <algorithm>

BotSession::BotSession(const eng::EngineConfig& config, const LoginManager::Settings& service,
                       float skill, ScreenPilot::Mode mode, std::unique_ptr<eng::Backend> backend) {
    eng::Configure(config);
    LoginManager::Configure(service);
    PlayScene::Register();
    // Set before the scene loads, because building the scene reads these settings to decide
    // whether to create the bot.
    PlayScene::SetAutoplay(true, skill, mode);
    _engine = std::make_unique<eng::Engine>(std::move(backend));
    _engine->world().LoadSceneNow(PlayScene::Name);
}

// Leaves the process as a fresh one would find it, so that the next session starts alike.
BotSession::~BotSession() {
    _engine.reset();
    eng::PlayerPrefs::Close();
    PlayScene::SetAutoplay(false, 1);
    AnalyticsSdkLayer::Shutdown();
    LoginManager::Configure(LoginManager::Settings{});
    eng::Device::Reset();
}

PlayGameStaticData* BotSession::Registry() {
    PlayGameStaticData* registry = PlayGameStaticData::StaticData;
    // A registry whose course or player is not yet set is reported as null, so callers need no
    // further checks on either.
    return registry && registry->_ObstacleControl && registry->_PlayerControl ? registry : nullptr;
}

void BotSession::Frame() {
    _engine->Frame();
    Count();
}

void BotSession::Count() {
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
    // An obstacle counts when the target moves on from it, not when it first becomes the target.
    // With targets A, B, C in turn, A leaves the count at 0, B makes it 1 and C makes it 2.
    if (_target) _longest = std::max(_longest, ++_reached);
    _target = eng::Ref<ObstacleObject>(target);
}
