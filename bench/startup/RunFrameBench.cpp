// Frames of the real play scene played by the bot, drawn offscreen at 720 x 1280 by the
// software renderer (BotRun). Each run benchmark counts the heap allocations of its frames.
// BM_BusyRun: the course topped up to nine pending obstacles whenever four are left, so both
//   rings and the arrival effects keep the field full; beside it the bare replay of the same
//   frames' SDL calls (bare_ms, vs_bare; same_picture checks that the replay draws what the
//   engine drew).
// BM_FeverFrame: frames under a fever, a new one started whenever one ends.
// BM_RunAfterObstacles: a single run played until the bot has reached N obstacles (kept alive
//   by fevers on the way, BotRun::SetShielded, and measured once the last has ended); then the
//   frame, the logic alone (drawing off) and a tap's hit test, each the median of blocks, and
//   how far resident memory has grown since the run's tenth obstacle (memory counters cover
//   the whole process); the frames under a fever are counted, the others timed apart.
// BM_LongSession: ten minutes of the bot's play on the virtual clock, runs, results and
//   retries included, from the first run on: the worst frame and how many frames missed
//   60 fps, by the clock and by the processor time the process spent on each frame; on
//   stderr, the frames of most processor time, each with what it made and which dialog was on
//   top, which is where a hitch's cause is looked for first.
#include "BotRun.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/FeverGauge.h"
#include "gameplay/ObstacleControl.h"
#include "gameplay/PlayGameStaticData.h"
#include "support/AllocationCounter.h"
#include "support/SdlReplay.h"
#include "ui/UIDialog.h"
#include "ui/UIDialogManager.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kWarmUpFrames = 300; // five seconds of play: effects under way, camera settled
constexpr int kSettleFrames = 60;
constexpr int kMeasuredFrames = 600;
constexpr int kReplayedFrames = 120;
constexpr int kTaps = 1000;
// A run's logic and its taps are timed in blocks, and the median block taken.
constexpr int kBlocks = 15;
constexpr long kRunStart = 3; // obstacles reached: the bot is in a run
constexpr long kEarly = 10;   // the run's early figures, which the later ones are compared with
constexpr long kFramesToGiveUp = 2'000'000; // about nine hours of play on the virtual clock
constexpr eng::Vector2 kTapPoint{360, 640}; // where the bot taps: the middle of the canvas

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The processor time of the whole process (the picture workers' too), in ms: unlike the time
// on the clock, a frame does not gain any while other programs have the cores, so it tells the
// frame's own cost on a shared machine.
double ProcessCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Into a run, with drawing off on the way (and fevers kept going when `shielded`, then the
// last one played out), then `warmUp` frames with drawing on.
bool IntoRun(BotRun& run, benchmark::State& state, long obstacles = kRunStart,
             int warmUp = kWarmUpFrames, bool shielded = false) {
    run.SetDrawing(false);
    run.SetShielded(shielded);
    const bool reached = run.PlayUntil(obstacles, kFramesToGiveUp);
    run.SetShielded(false);
    if (!reached || !run.PlayUntilNoFever(kFramesToGiveUp)) {
        const std::string why = "no run of the bot reached " + std::to_string(obstacles) +
                                " obstacles; the longest reached " + std::to_string(run.longest());
        state.SkipWithError(why.c_str());
        return false;
    }
    run.SetDrawing(true);
    for (int i = 0; i < warmUp; ++i)
        run.Frame();
    return true;
}

// The heap allocations of the timed frames: all of them, the most in one frame, and how many
// frames made any. A steady frame makes none, so a mean alone would hide the few that do.
struct Allocations {
    long total = 0, most = 0, frames = 0;
    long timed = 0; // frames so far
};

// A frame timed by the benchmark, its heap allocations added to `allocations`. With
// BENCH_ALLOC_TRACE set in the environment, each frame that allocates is named on stderr with
// the call stack of its first allocation.
void TimedFrame(BotRun& run, Allocations& allocations) {
    static const bool trace = std::getenv("BENCH_ALLOC_TRACE") != nullptr;
    if (trace) CatchNextAllocation();
    const long before = AllocationCount();
    run.Frame();
    const long made = AllocationCount() - before;
    ++allocations.timed;
    if (trace && made > 0) {
        const std::string frame = "timed frame " + std::to_string(allocations.timed) + " (" +
                                  std::to_string(made) + " in all)";
        PrintCaughtAllocation(frame.c_str());
    }
    allocations.total += made;
    allocations.most = std::max(allocations.most, made);
    allocations.frames += made > 0 ? 1 : 0;
}

void ReportAllocations(benchmark::State& state, const Allocations& allocations) {
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.total) / static_cast<double>(state.iterations());
    state.counters["allocs_most_in_a_frame"] = static_cast<double>(allocations.most);
    state.counters["allocating_frames"] = static_cast<double>(allocations.frames);
}

// The median over kBlocks blocks of `times` calls of `step`, in ms a call: a block slowed by
// something else on the machine moves it little, where it would move a mean.
template <class Step> double MedianMs(int times, const Step& step) {
    std::array<double, kBlocks> blocks{};
    for (double& block : blocks) {
        const auto start = Clock::now();
        for (int i = 0; i < times; ++i)
            step();
        block = Millis(Clock::now() - start) / times;
    }
    std::nth_element(blocks.begin(), blocks.begin() + kBlocks / 2, blocks.end());
    return blocks[kBlocks / 2];
}

std::uint64_t PictureHash(const eng::OffscreenBackend& picture) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const auto p = picture.PixelAt(x, y);
            for (std::uint8_t byte : {p.r, p.g, p.b, p.a})
                hash = (hash ^ byte) * 1099511628211ull;
        }
    }
    return hash;
}

void TopUp() {
    if (PlayGameStaticData* registry = BotRun::Registry()) {
        ObstacleControl& course = *registry->_ObstacleControl;
        if (course.pendingObstacles().size() == 4) course.CreateObstacle();
    }
}

void BM_BusyRun(benchmark::State& state) {
    BotRun run;
    if (!IntoRun(run, state)) return;
    Allocations allocations;
    for (auto _ : state) {
        TimedFrame(run, allocations);
        state.PauseTiming();
        TopUp();
        state.ResumeTiming();
    }
    ReportAllocations(state, allocations);

    // The bare figure: each frame drawn by the engine once more, its SDL calls recorded, then
    // the recording alone played back on the same picture.
    Clock::duration engine{}, bare{};
    bool samePicture = true;
    for (int i = 0; i < kReplayedFrames; ++i) {
        bench::SdlReplay::Record();
        const auto start = Clock::now();
        run.Frame();
        engine += Clock::now() - start;
        bench::SdlReplay::Stop();
        const bool check = i == kReplayedFrames - 1;
        const std::uint64_t drawn = check ? PictureHash(run.picture()) : 0;
        const auto replayStart = Clock::now();
        bench::SdlReplay::Replay();
        bare += Clock::now() - replayStart;
        if (check) samePicture = PictureHash(run.picture()) == drawn;
        TopUp();
    }
    state.counters["engine_ms"] = Millis(engine) / kReplayedFrames;
    state.counters["bare_ms"] = Millis(bare) / kReplayedFrames;
    state.counters["vs_bare"] = Millis(engine) / Millis(bare);
    state.counters["same_picture"] = samePicture ? 1 : 0;
    state.counters["sdl_calls"] = static_cast<double>(bench::SdlReplay::calls());
}
BENCHMARK(BM_BusyRun)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_FeverFrame(benchmark::State& state) {
    BotRun run;
    if (!IntoRun(run, state)) return;
    Allocations allocations;
    double worst = 0;
    for (auto _ : state) {
        PlayGameStaticData* registry = BotRun::Registry();
        if (!registry || !registry->_FeverGauge) {
            state.SkipWithError("the play scene has no fever gauge");
            return;
        }
        if (registry->_FeverGauge->RemainingTime() <= 0) {
            state.PauseTiming();
            registry->_FeverGauge->SetFill(1); // a full gauge starts a fever in the next frame
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        TimedFrame(run, allocations);
        worst = std::max(worst, Millis(Clock::now() - start));
    }
    ReportAllocations(state, allocations);
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_FeverFrame)->Iterations(kMeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_RunAfterObstacles(benchmark::State& state) {
    const long obstacles = state.range(0);
    BotRun run;
    // Both memory figures are taken a second of drawing after the obstacle count is reached,
    // so the pictures of the field are made by then.
    if (!IntoRun(run, state, kEarly, kSettleFrames, true)) return;
    const long residentEarly = ResidentBytes();
    if (obstacles > kEarly && !IntoRun(run, state, obstacles, kSettleFrames, true)) return;
    const long residentNow = ResidentBytes();

    // A run's long combo charges the gauge at every arrival, so fevers come often late in a
    // run: their frames are counted, and the frames outside them timed apart.
    Allocations allocations;
    long feverFrames = 0;
    Clock::duration plain{};
    for (auto _ : state) {
        const auto start = Clock::now();
        TimedFrame(run, allocations);
        const PlayGameStaticData* registry = BotRun::Registry();
        if (registry && registry->_FeverGauge && registry->_FeverGauge->RemainingTime() > 0) {
            ++feverFrames;
        } else {
            plain += Clock::now() - start;
        }
    }
    ReportAllocations(state, allocations);
    state.counters["fever_frames"] = static_cast<double>(feverFrames);
    state.counters["plain_frame_ms"] =
        Millis(plain) / static_cast<double>(std::max(1L, kMeasuredFrames - feverFrames));

    run.SetDrawing(false);
    const double logic = MedianMs(kMeasuredFrames / kBlocks, [&] { run.Frame(); });
    const double tap =
        MedianMs(kTaps, [] { benchmark::DoNotOptimize(eng::Input::TopTargetAt(kTapPoint)); });

    eng::SceneObject* dots = eng::SceneObject::Find("PathDots");
    state.counters["reached"] = static_cast<double>(run.reached());
    state.counters["logic_ms"] = logic;
    state.counters["tap_us"] = tap * 1000;
    state.counters["rss_growth_mb"] = static_cast<double>(residentNow - residentEarly) / (1 << 20);
    state.counters["path_dots"] = dots ? dots->transform().childCount() : 0;
}
BENCHMARK(BM_RunAfterObstacles)
    ->Arg(10)
    ->Arg(1000)
    ->Iterations(kMeasuredFrames)
    ->Unit(benchmark::kMillisecond);

// One frame of the long session and what it did beside its drawing.
struct SessionFrame {
    int at = 0; // frames since the first run began
    double ms = 0, cpuMs = 0;
    long pictures = 0, texts = 0; // rasterised or laid out in the frame
    std::string dialog;           // on top when the frame ended; empty when none was
};

std::string TopDialog() {
    // Found, not asked of instance(), which would make a manager where there is none.
    const auto* dialogs = eng::SceneObject::FindObjectOfType<UIDialogManager>();
    const UIDialog* top = dialogs ? dialogs->GetTopDialog() : nullptr;
    return top ? top->gameObject().name() : std::string();
}

// The `count` frames of most processor time so far, the worst first: a frame is kept, with the
// dialog on top, only when it enters them.
class WorstFrames {
public:
    explicit WorstFrames(std::size_t count) : count_(count) { frames_.reserve(count + 1); }

    bool Enters(double cpuMs) const {
        return frames_.size() < count_ || cpuMs > frames_.back().cpuMs;
    }
    void Add(SessionFrame frame) {
        const auto at = std::upper_bound(
            frames_.begin(), frames_.end(), frame,
            [](const SessionFrame& a, const SessionFrame& b) { return a.cpuMs > b.cpuMs; });
        frames_.insert(at, std::move(frame));
        if (frames_.size() > count_) frames_.pop_back();
    }
    // For the reader to look into.
    void Print() const {
        std::fprintf(stderr, "BM_LongSession: the %zu frames of most processor time\n",
                     frames_.size());
        std::fprintf(stderr, "%9s %8s %8s %9s %6s  %s\n", "at_s", "cpu_ms", "ms", "pictures",
                     "texts", "top dialog");
        for (const SessionFrame& f : frames_)
            std::fprintf(stderr, "%9.2f %8.2f %8.2f %9ld %6ld  %s\n", f.at / 60.0, f.cpuMs, f.ms,
                         f.pictures, f.texts, f.dialog.empty() ? "-" : f.dialog.c_str());
    }

private:
    std::size_t count_;
    std::vector<SessionFrame> frames_;
};

void BM_LongSession(benchmark::State& state) {
    constexpr int kFrames = 10 * 60 * 60; // ten minutes at 60 frames a second
    constexpr double kBudgetMs = 1000.0 / 60;
    constexpr double kTightMs = 12; // a frame past it leaves little room on a slower machine
    constexpr std::size_t kListed = 12;
    for (auto _ : state) {
        BotRun run(0.97f); // misses now and then: runs end, the results and retries show
        double worst = 0, total = 0, worstCpu = 0;
        int late = 0, worstAt = 0, lateCpu = 0, tightCpu = 0;
        WorstFrames worstFrames(kListed);
        // The scene's first load and the first lobby are the launch's, measured apart: the
        // session's frames count from the first run.
        if (!run.PlayUntil(1, kFramesToGiveUp)) {
            state.SkipWithError("the bot never started a run");
            return;
        }
        for (int frame = 0; frame < kFrames; ++frame) {
            const long pictures = run.picture().picturesMade();
            const long texts = run.picture().textsMade();
            const auto start = Clock::now();
            const double cpuStart = ProcessCpuMs();
            run.Frame();
            const double ms = Millis(Clock::now() - start);
            const double cpu = ProcessCpuMs() - cpuStart;
            total += ms;
            late += ms > kBudgetMs ? 1 : 0;
            lateCpu += cpu > kBudgetMs ? 1 : 0;
            tightCpu += cpu > kTightMs ? 1 : 0;
            worstCpu = std::max(worstCpu, cpu);
            if (ms > worst) {
                worst = ms;
                worstAt = frame;
            }
            if (worstFrames.Enters(cpu))
                worstFrames.Add({frame, ms, cpu, run.picture().picturesMade() - pictures,
                                 run.picture().textsMade() - texts, TopDialog()});
        }
        worstFrames.Print();
        state.counters["worst_ms"] = worst;
        state.counters["worst_cpu_ms"] = worstCpu;
        state.counters["late_cpu_frames"] = lateCpu;
        state.counters["over_12ms_cpu_frames"] = tightCpu;
        state.counters["worst_at_s"] = worstAt / 60.0;
        state.counters["mean_ms"] = total / kFrames;
        state.counters["late_frames"] = late;
    }
}
BENCHMARK(BM_LongSession)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
