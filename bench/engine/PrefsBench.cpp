#include "engine/prefs/PlayerPrefs.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

using eng::PlayerPrefs;
namespace fs = std::filesystem;

namespace {

// A store in a fresh temporary folder for the length of one benchmark.
class TempStore {
public:
    TempStore() {
        std::string pattern = (fs::temp_directory_path() / "reefdash-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) _dir = pattern;
        PlayerPrefs::Open(_dir / "prefs.db");
    }
    ~TempStore() {
        PlayerPrefs::Close();
        std::error_code ec;
        if (!_dir.empty()) fs::remove_all(_dir, ec);
    }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

private:
    fs::path _dir;
};

// What every user-data write costs: one entry changed, then one durable transaction.
void BM_SetFloatAndSave(benchmark::State& state) {
    TempStore store;
    float value = 0.0f;
    for (auto _ : state) {
        PlayerPrefs::SetFloat("BestScore", value += 1.0f);
        PlayerPrefs::Save();
    }
}
BENCHMARK(BM_SetFloatAndSave);

void BM_GetFloat(benchmark::State& state) {
    TempStore store;
    for (int i = 0; i < 100; ++i) {
        PlayerPrefs::SetFloat("key" + std::to_string(i), float(i));
    }
    PlayerPrefs::Save();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlayerPrefs::GetFloat("key50"));
    }
}
BENCHMARK(BM_GetFloat);

} // namespace
