// One user-data write (memory, encryption, store flush) and one read of an entry the
// process has not touched yet (a protected-preference read and decryption).
#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "storage/UserDataManager.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
using Type = UserDataManager::UserDataType;

struct Session {
    std::filesystem::path dir;
    std::unique_ptr<eng::Engine> engine;
    Session() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "reefdash-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        eng::Log::SetLevel(eng::Log::Level::Error);
        eng::PlayerPrefs::Open(dir / "prefs.db");
        engine = std::make_unique<eng::Engine>();
    }
    ~Session() {
        engine.reset();
        eng::PlayerPrefs::Close();
        std::filesystem::remove_all(dir);
    }
};

void BM_UserDataWrite(benchmark::State& state) {
    Session s;
    auto& m = *UserDataManager::instance();
    double v = 0;
    for (auto _ : state)
        m.Set(Type::BestScore, ++v, false);
}
BENCHMARK(BM_UserDataWrite)->Unit(benchmark::kMicrosecond);

void BM_UserDataFirstRead(benchmark::State& state) {
    Session s;
    auto& m = *UserDataManager::instance();
    m.Set(Type::ReviveCount, 3, false);
    for (auto _ : state) {
        state.PauseTiming();
        s.engine.reset(); // a fresh manager: the entry is untouched again
        s.engine = std::make_unique<eng::Engine>();
        auto& fresh = *UserDataManager::instance();
        state.ResumeTiming();
        benchmark::DoNotOptimize(static_cast<double>(fresh[Type::ReviveCount]));
    }
}
BENCHMARK(BM_UserDataFirstRead)->Unit(benchmark::kMicrosecond);
} // namespace
