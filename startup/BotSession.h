#pragma once

#include "engine/app/Engine.h"
#include "engine/app/EngineConfig.h"
#include "engine/core/Object.h"
#include "services/LoginManager.h"
#include "startup/ScreenPilot.h"

#include <memory>

class ObstacleControl;
class ObstacleObject;
class PlayGameStaticData;

// The real play scene played by the bot (--autoplay) on a backend the caller chooses: the
// engine configured as given, the player service as given, and the scene from the spinner
// through the lobby into runs of `mode`. It counts the obstacles each run reaches. One per
// process at a time: the engine and the game's managers are process-wide.
class BotSession {
public:
    BotSession(const eng::EngineConfig& config, const LoginManager::Settings& service, float skill,
               ScreenPilot::Mode mode, std::unique_ptr<eng::Backend> backend);
    ~BotSession();
    BotSession(const BotSession&) = delete;
    BotSession& operator=(const BotSession&) = delete;

    // One frame of the engine, then the count.
    void Frame();
    eng::Engine& engine() { return *_engine; }

    // Obstacles the shark has reached in the current run; a new run starts again at 0.
    long reached() const { return _reached; }
    // The most any run has reached so far.
    long longest() const { return _longest; }

    // The play scene's registry, or null between scenes.
    static PlayGameStaticData* Registry();

private:
    void Count();

    std::unique_ptr<eng::Engine> _engine;
    eng::Ref<ObstacleControl> _course;
    eng::Ref<ObstacleObject> _target;
    long _reached = 0;
    long _longest = 0;
};
