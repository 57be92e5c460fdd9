// Frame cost of the real play scene drawn offscreen at 720 x 1280 on the software renderer.
// BM_BusyRun: the bot plays with the course topped up to nine pending obstacles whenever four
// are left, both rings on the field and the arrival effects playing. BM_RunAfterArrivals: the
// course advanced by N arrivals through the controller's own calls (the shark put on each
// target), then frames with the shark waiting while the camera follows. The path dots of every
// passed obstacle stay in the world container, so /1000 against /10 shows whether they make
// later frames dearer.
#include "engine/app/Engine.h"
#include "engine/app/EngineConfig.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/core/Random.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/ObstacleObject.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"
#include "startup/PlayScene.h"
#include "tests/support/TestEngineConfig.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {
using Score = PlayingGameManager::DataType;

// A score in the top balance band, so most obstacles carry both rings.
constexpr double kScore = 400;
constexpr int kWarmUpFrames = 300; // five seconds of play: effects under way, camera settled
constexpr int kMeasuredFrames = 600;

// The game's data folder in a fresh temporary directory and one engine for the whole
// program: the tables load once, and each benchmark loads the play scene afresh.
class Session {
public:
    Session() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "reefdash-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        _dir = pattern;
        eng::EngineConfig config = testing_support::TestEngineConfig();
        config.logLevel = eng::Log::Level::Error;
        config.dataDirectory = _dir;
        config.preferencesFile = "prefs.sqlite";
        eng::Configure(config);
        PlayScene::Register();
        _engine = std::make_unique<eng::Engine>(eng::OffscreenBackend::Create());
    }
    ~Session() {
        _engine.reset();
        eng::PlayerPrefs::Close();
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }
    eng::Engine& engine() { return *_engine; }

private:
    std::filesystem::path _dir;
    std::unique_ptr<eng::Engine> _engine;
};

eng::Engine& StartRun(bool autoplay) {
    static Session session;
    eng::Random::Seed(6);
    PlayScene::SetAutoplay(autoplay, 1);
    session.engine().world().LoadSceneNow(PlayScene::Name);
    (*PlayingGameManager::instance())[Score::GameScore] = kScore;
    return session.engine();
}

PlayGameStaticData& Registry(benchmark::State& state) {
    auto* registry = PlayGameStaticData::StaticData;
    if (!registry || !registry->_ObstacleControl || !registry->_PlayerControl)
        state.SkipWithError("the play scene has no course or player");
    return *registry;
}

void TopUp(ObstacleControl& course) {
    if (course.pendingObstacles().size() == 4) course.CreateObstacle();
}

int LiveParticles() {
    int live = 0;
    for (auto* system : eng::SceneObject::FindObjectsOfType<eng::ParticleSystem>())
        live += static_cast<int>(system->particles().size());
    return live;
}

void BM_BusyRun(benchmark::State& state) {
    eng::Engine& engine = StartRun(true);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        engine.Frame();
        TopUp(*Registry(state)._ObstacleControl);
    }
    double pending = 0, twoRings = 0, particles = 0;
    for (auto _ : state) {
        engine.Frame();
        state.PauseTiming();
        // A finished run reloads the scene, so the registry is looked up every frame.
        ObstacleControl& course = *Registry(state)._ObstacleControl;
        TopUp(course);
        pending += static_cast<double>(course.pendingObstacles().size());
        for (const auto& obstacle : course.pendingObstacles())
            twoRings += obstacle && obstacle->is2Layer() ? 1 : 0;
        particles += LiveParticles();
        state.ResumeTiming();
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["pending"] = pending / frames;
    state.counters["two_rings"] = twoRings / frames;
    state.counters["particles"] = particles / frames;
}
BENCHMARK(BM_BusyRun)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

// What the dash does on arriving, without the flight: the shark lands on the target, which
// scores and plays its effect, and the course moves on.
void Arrive(ObstacleControl& course, PlayerControl& player) {
    ObstacleObject* target = course.GetNextObstacle();
    if (!target || !player._PlayerObject) return;
    player._PlayerObject->transform().SetLocalPosition(target->transform().localPosition());
    target->SuccesToEnter();
    course.SetNextObstacle();
    player.SetPlayerRotation();
    player.InitDeadTime();
    // Obstacles made later are drawn at the same difficulty whatever the arrival count.
    (*PlayingGameManager::instance())[Score::GameScore] = kScore;
}

void BM_RunAfterArrivals(benchmark::State& state) {
    eng::Engine& engine = StartRun(false);
    PlayGameStaticData& registry = Registry(state);
    engine.Frame();
    for (int i = 0; i < state.range(0); ++i) {
        Arrive(*registry._ObstacleControl, *registry._PlayerControl);
        engine.Frame();
    }
    for (int i = 0; i < kWarmUpFrames; ++i) {
        engine.Frame();
        registry._PlayerControl->InitDeadTime();
    }
    for (auto _ : state) {
        engine.Frame();
        registry._PlayerControl->InitDeadTime(); // no hurry dialog while the shark waits
    }
    state.counters["passed"] = static_cast<double>(state.range(0));
    eng::SceneObject* dots = eng::SceneObject::Find("PathDots");
    state.counters["path_dots"] = dots ? dots->transform().childCount() : 0;
}
BENCHMARK(BM_RunAfterArrivals)
    ->Arg(10)
    ->Arg(1000)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);
} // namespace
