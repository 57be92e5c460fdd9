#include "data/TableLoader.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

#include <benchmark/benchmark.h>

// Start-up cost of the tables: reading the shipped files into the class-wide indexes.
static void BM_LoadShippedTables(benchmark::State& state) {
    eng::Log::SetLevel(eng::Log::Level::Off);
    for (auto _ : state) {
        Dovr::TableLoader::ClearForTests();
        eng::Resources::ClearCache();
        Dovr::TableLoader::LoadAssetDatas();
    }
}
BENCHMARK(BM_LoadShippedTables)->Unit(benchmark::kMicrosecond);
