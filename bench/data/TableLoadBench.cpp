#include "data/TableLoader.h"
#include "engine/app/EngineConfig.h"
#include "engine/resources/Resources.h"
#include "tests/support/TestEngineConfig.h"

#include <benchmark/benchmark.h>

// Start-up cost of the tables: reading the shipped files into the class-wide indexes.
static void BM_LoadShippedTables(benchmark::State& state) {
    eng::EngineConfig config = testing_support::TestEngineConfig(); // the shipped tables
    config.logLevel = eng::Log::Level::Off;
    eng::Configure(config);
    for (auto _ : state) {
        Dovr::TableLoader::ClearForTests();
        eng::Resources::ClearCache();
        Dovr::TableLoader::LoadAssetDatas();
    }
}
BENCHMARK(BM_LoadShippedTables)->Unit(benchmark::kMicrosecond);
