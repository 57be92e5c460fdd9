/*
 * Times a protected float preference, set and saved or read back, and an EncReactiveData double,
 * written or read. The preference benchmarks first open a store of their own, which PlayerPrefs
 * then reaches through static calls; the double ones open none and report allocations instead.
 */
#include "engine/prefs/PlayerPrefs.h"
#include "storage/EncReactiveData.h"
#include "storage/SecurityPlayerPrefs.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {

// A store file in a fresh temporary folder for the life of one benchmark.
class TemporaryStore {
public:
    TemporaryStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "reefdash-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so the pattern must be writable and afterwards holds
        // the folder's real name.
        if (!mkdtemp(pattern.data())) std::abort();
        _dir = pattern;
        eng::PlayerPrefs::Open(_dir / "prefs.db");
    }
    ~TemporaryStore() {
        // The store is closed before its folder is deleted beneath it.
        eng::PlayerPrefs::Close();
        std::filesystem::remove_all(_dir);
    }

private:
    std::filesystem::path _dir;
};

// Take `before` after the set-up, right before the loop. The growth is divided by the iterations:
// 2000 allocations in 1000 iterations show as 2.
void ReportAllocations(benchmark::State& state, long before) {
    state.counters["allocs/iter"] = benchmark::Counter(
        static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

void BM_SecuritySetFloatAndSave(benchmark::State& state) {
    TemporaryStore store;
    float value = 0.0f;
    for (auto _ : state) {
        // The value moves on between passes (1, 2, 3), so Save follows a real change.
        SecurityPlayerPrefs::SetFloat("BestScore", value += 1.0f);
        eng::PlayerPrefs::Save();
    }
}
BENCHMARK(BM_SecuritySetFloatAndSave)->Unit(benchmark::kMicrosecond);

void BM_SecurityGetFloat(benchmark::State& state) {
    TemporaryStore store;
    // Set beforehand so that the reads find an entry instead of falling back to 0. The number is
    // below 16777216 (2^24), so a float holds it exactly.
    SecurityPlayerPrefs::SetFloat("BestScore", 12345678.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(SecurityPlayerPrefs::GetFloat("BestScore", 0.0f));
}
BENCHMARK(BM_SecurityGetFloat)->Unit(benchmark::kMicrosecond);

void BM_EncReactiveDoubleWrite(benchmark::State& state) {
    TevoUtil::EncReactiveData<double> data(1.0);
    double value = 0.0;
    const long before = AllocationCount();
    for (auto _ : state)
        data.SetValue(value += 1.0);
    ReportAllocations(state, before);
}
BENCHMARK(BM_EncReactiveDoubleWrite);

void BM_EncReactiveDoubleRead(benchmark::State& state) {
    TevoUtil::EncReactiveData<double> data(120.0);
    // Counted from here, so building the object is left out.
    const long before = AllocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(data.Value());
    ReportAllocations(state, before);
}
BENCHMARK(BM_EncReactiveDoubleRead);

} // namespace
