/*
 * Joins a bot session to an offscreen picture through a backend that can skip rendering, and plays
 * the game frame by frame. The backend owns the picture and is handed over to the session; the run
 * keeps only plain pointers to both. The two play loops advance through Frame, so shielding acts
 * in them as well.
 */
#include "BotRun.h"

#include "engine/app/EngineConfig.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "gameplay/FeverGauge.h"
#include "gameplay/PlayGameStaticData.h"
#include "tests/support/TestEngineConfig.h"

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
        // Only the drawing is skipped: input and frame times still come from the picture's
        // backend, so the game moves on.
        if (drawing) _picture->Render(world);
    }

private:
    std::unique_ptr<eng::OffscreenBackend> _picture;
};

// The data folder and the service are members initialised before this body, so their path and URL
// are ready here. Each plain pointer is taken before its owner is moved away, since the moved-from
// owner is null.
BotRun::BotRun(float skill) {
    eng::EngineConfig config = testing_support::TestEngineConfig();
    config.logLevel = eng::Log::Level::Off; // replies that are no answer to a request are expected
    config.dataDirectory = _data.path();
    config.preferencesFile = "prefs.sqlite";
    config.seed = 6;
    LoginManager::Settings service;
    service.PLAYER_API_URL = _service.Url();
    auto offscreen = eng::OffscreenBackend::Create();
    if (!offscreen) std::abort();
    _picture = offscreen.get();
    auto backend = std::make_unique<Switch>(std::move(offscreen));
    _switch = backend.get();
    _session = std::make_unique<BotSession>(config, service, skill, ScreenPilot::Mode::Either,
                                            std::move(backend));
}

// Members go in reverse order of declaration: the session ends first, while its service and data
// folder still exist.
BotRun::~BotRun() = default;

void BotRun::SetDrawing(bool drawing) {
    _switch->drawing = drawing;
}

void BotRun::Frame() {
    PlayGameStaticData* registry = Registry();
    // Only once the run is under way: the gauge is idle in the lobby.
    if (_shielded && reached() > 0 && registry && registry->_FeverGauge &&
        registry->_FeverGauge->RemainingTime() <= 0)
        registry->_FeverGauge->SetFill(1); // a full gauge starts a fever in this frame
    _session->Frame();
}

// Turn shielding off first, or Frame refills the gauge whenever a fever runs out. A missing
// registry or gauge counts as no fever.
bool BotRun::PlayUntilNoFever(long maxFrames) {
    for (long frame = 0; frame < maxFrames; ++frame) {
        PlayGameStaticData* registry = Registry();
        if (!registry || !registry->_FeverGauge || registry->_FeverGauge->RemainingTime() <= 0)
            return true;
        Frame();
    }
    return false;
}

bool BotRun::PlayUntil(long obstacles, long maxFrames) {
    for (long frame = 0; frame < maxFrames; ++frame) {
        if (reached() >= obstacles) return true;
        Frame();
    }
    // Counts the last frame too: with maxFrames 1, the loop checks, plays one frame, and this sees
    // its result.
    return reached() >= obstacles;
}

long ResidentBytes() {
    long pages = 0, resident = 0;
    // The first two fields are total and resident size in pages: 2560 resident pages of 4096 bytes
    // give 10485760. If the file cannot be read, the result is 0.
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}
