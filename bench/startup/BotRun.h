#pragma once

#include "startup/BotSession.h"
#include "tests/support/LoopbackService.h"
#include "tests/support/TempDir.h"

#include <memory>

namespace eng {
class OffscreenBackend;
}

// The real play scene played by the bot (BotSession), from the spinner through the lobby into
// runs, drawn offscreen at 720 x 1280 by the software renderer on the virtual clock. Drawing
// can be switched off, so that long stretches of play go at the speed of the logic. What it
// writes goes to a data folder of its own, removed with it. Its player service is a loopback
// one of its own that registers the player at once, so that no benchmark registers with a
// service someone runs on this machine, and no run is interrupted by registration retries.
class BotRun {
public:
    explicit BotRun(float skill = 1);
    ~BotRun();
    BotRun(const BotRun&) = delete;
    BotRun& operator=(const BotRun&) = delete;

    void Frame();
    void SetDrawing(bool drawing);
    // While shielded, a fever is kept going (its arcs do no harm), so that a run lasts as
    // long as asked: the bot alone seldom passes a few hundred obstacles.
    void SetShielded(bool shielded) { _shielded = shielded; }
    // Frames until no fever is under way; false after `maxFrames`.
    bool PlayUntilNoFever(long maxFrames);
    eng::OffscreenBackend& picture() { return *_picture; }
    eng::Engine& engine() { return _session->engine(); }

    // Obstacles the shark has reached in the current run; a new run starts again at 0.
    long reached() const { return _session->reached(); }
    // The most any run has reached so far.
    long longest() const { return _session->longest(); }
    // Plays until the current run has reached `obstacles`; false after `maxFrames` without.
    bool PlayUntil(long obstacles, long maxFrames);

    // The play scene's registry, or null between scenes.
    static PlayGameStaticData* Registry() { return BotSession::Registry(); }

private:
    testing_support::TempDir _data{"reefdash-bench"};
    testing_support::LoopbackService _service{
        testing_support::LoopbackService::Kind::Answers,
        R"({"public_key": "bench", "private_key": "bench", "name": "bench-player"})"};
    eng::OffscreenBackend* _picture = nullptr;
    class Switch;
    Switch* _switch = nullptr;
    std::unique_ptr<BotSession> _session;
    bool _shielded = false;
};

// The resident memory of this process, in bytes.
long ResidentBytes();
