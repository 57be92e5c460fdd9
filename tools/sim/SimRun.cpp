#include "tools/sim/SimRun.h"

#include "data/Medal.h"
#include "data/TableLoader.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Time.h"
#include "gameplay/PlayGameStaticData.h"
#include "gameplay/PlayerControl.h"
#include "gameplay/PlayingGameManager.h"
#include "startup/BotSession.h"
#include "storage/UserDataManager.h"

#include <sstream>

namespace sim {
namespace fs = std::filesystem;

std::string_view NameOf(Death death) {
    switch (death) {
    case Death::Thorn:
        return "thorn";
    case Death::Countdown:
        return "countdown";
    case Death::Cut:
        break;
    }
    return "cut";
}

namespace {
using State = PlayerControl::PlayerState;

std::string MedalOf(Mode mode, int score) {
    const std::string path = mode == Mode::Normal ? Dovr::Medal::GetDataByScore(score).path
                                                  : Dovr::MedalForHard::GetDataByScore(score).path;
    return fs::path(path).filename().string();
}

// Watches the run frame by frame: when it starts, how each life ends, whether a revive came.
class RunWatch {
public:
    explicit RunWatch(Mode mode) : _mode(mode) {}

    // False once the run is over.
    bool Look(PlayerControl& player, RunResult& result) {
        const State state = player._ReactivePlayerState.Value();
        const bool out = state == State::Dead || state == State::End;
        const float dt = eng::Time::deltaTime();
        if (state == State::Moving) _started = true;
        if (_started && !_out && out) {
            // The countdown ends a life in the frame its timer passes the limit; any other
            // end is an arc's thorn.
            const float limit = PlayerControl::DeadLimit(_mode == Mode::Crazy);
            result.death = _lastTimer + dt > limit - 1e-4f ? Death::Countdown : Death::Thorn;
        }
        if (_out && state == State::ReadyToMove) result.revived = true;
        if (_started && !out) result.seconds += dt;
        _out = out;
        _lastTimer = player.deadTimer();
        _over = state == State::End;
        return !_over;
    }
    bool over() const { return _over; }

private:
    Mode _mode;
    bool _started = false;
    bool _out = false;
    float _lastTimer = 0;
    bool _over = false;
};
} // namespace

RunResult PlayRun(const RunPlan& plan, const fs::path& dataDir) {
    eng::EngineConfig config;
    config.applicationName = "Reefdash simulator";
    config.assetFolder = plan.assets;
    config.generatedAssetFolder = plan.generatedAssets;
    config.logLevel = eng::Log::Level::Off; // an offline service and its refusals are expected
    config.dataDirectory = dataDir;
    config.seed = plan.seed;
    LoginManager::Settings service;
    service.offline = true;
    RunResult result;
    result.tables = plan.tablesName;
    result.mode = plan.mode;
    result.skill = plan.skill;
    result.seed = plan.seed;
    BotSession session(config, service, plan.skill,
                       plan.mode == Mode::Normal ? ScreenPilot::Mode::Normal
                                                 : ScreenPilot::Mode::Crazy,
                       std::make_unique<eng::HeadlessBackend>());
    if (plan.mode == Mode::Crazy)
        (*UserDataManager::instance())[UserDataManager::UserDataType::IsOpenCrazyMode] = 1;
    RunWatch watch(plan.mode);
    // The lobby and its screens come first; a scene that never starts a run must not hang.
    const long lastFrame = static_cast<long>((kLongestRunSeconds + 60) * 60);
    for (long frame = 0; frame < lastFrame; ++frame) {
        session.Frame();
        PlayGameStaticData* registry = BotSession::Registry();
        if (!registry) continue;
        result.obstacles = session.reached();
        if (!watch.Look(*registry->_PlayerControl, result) || result.seconds > kLongestRunSeconds)
            break;
    }
    if (result.seconds > kLongestRunSeconds || !watch.over()) result.death = Death::Cut;
    result.score = static_cast<int>(
        (*PlayingGameManager::instance())[PlayingGameManager::DataType::GameScore]);
    result.medal = MedalOf(plan.mode, result.score);
    return result;
}

fs::path OverlayAssets(const fs::path& assets, const fs::path& tables, const fs::path& where) {
    // A copy, not links: the resource loader names a file by its path below the asset folder,
    // and a link would lead that path out of it. The assets are small.
    const fs::path overlay = where / "assets";
    const fs::path folder = overlay / std::string(Dovr::TableLoader::Folder);
    fs::remove_all(overlay);
    fs::create_directories(overlay);
    fs::copy(assets, overlay, fs::copy_options::recursive);
    fs::remove_all(folder);
    fs::copy(tables, folder, fs::copy_options::recursive);
    return overlay;
}

std::string Encode(const RunResult& r) {
    std::ostringstream out;
    out << NameOf(r.mode) << ' ' << r.skill << ' ' << r.seed << ' ' << r.score << ' ' << r.obstacles
        << ' ' << r.seconds << ' ' << NameOf(r.death) << ' ' << r.revived << ' '
        << (r.medal.empty() ? "-" : r.medal);
    return out.str();
}

std::optional<RunResult> Decode(const std::string& line) {
    std::istringstream in(line);
    RunResult r;
    std::string mode, death, medal;
    if (!(in >> mode >> r.skill >> r.seed >> r.score >> r.obstacles >> r.seconds >> death >>
          r.revived >> medal))
        return std::nullopt;
    r.mode = mode == "crazy" ? Mode::Crazy : Mode::Normal;
    r.death = death == "thorn"       ? Death::Thorn
              : death == "countdown" ? Death::Countdown
                                     : Death::Cut;
    r.medal = medal == "-" ? "" : medal;
    return r;
}

} // namespace sim
