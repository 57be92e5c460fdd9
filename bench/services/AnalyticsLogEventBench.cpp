// What an analytics event costs the main thread: stamping, formatting and queueing it, with
// the worker writing and syncing the file meanwhile, and before readiness (memory only).
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "services/AnalyticsSdkLayer.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>

namespace {
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "reefdash-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
        eng::Log::SetLevel(eng::Log::Level::Error);
        eng::Device::SetDataDirectory(path);
    }
    ~Folder() {
        AnalyticsSdkLayer::Shutdown();
        eng::Device::SetDataDirectory(std::nullopt);
        std::filesystem::remove_all(path);
    }
};

const AnalyticsSdkLayer::Params kParams{{"UserId", "player-42"}, {"Score", "120"}};

void BM_LogEventWhileWriting(benchmark::State& state) {
    Folder folder;
    std::promise<void> ready;
    AnalyticsSdkLayer::CheckAndFixDependenciesAsync(
        [&](AnalyticsSdkLayer::DependencyStatus) { ready.set_value(); });
    ready.get_future().wait();
    for (auto _ : state) {
        AnalyticsSdkLayer::LogEvent("Score", kParams);
        state.PauseTiming();
        AnalyticsSdkLayer::Flush(); // keeps the queue short, as a game's few events do
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogEventWhileWriting)->Iterations(2000);

void BM_LogEventBeforeReadiness(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        AnalyticsSdkLayer::LogEvent("Score", kParams);
        if (state.iterations() % 512 == 0) {
            state.PauseTiming();
            AnalyticsSdkLayer::Shutdown(); // empties the queue
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_LogEventBeforeReadiness);
} // namespace
