#pragma once

#include "engine/app/EngineConfig.h"
#include "util/GameFonts.h"

namespace testing_support {

// The engine as the tests and benchmarks run it: the build's assets (REEFDASH_ASSET_DIR and
// REEFDASH_GENERATED_ASSET_DIR, defined by their build), the game's font, only warnings and errors
// on stderr, and no preferences store (each test opens its own). A file left in the default data
// folder lands in a folder of the tests', never in the player's.
inline eng::EngineConfig TestEngineConfig() {
    eng::EngineConfig config;
    config.applicationName = "Reefdash tests";
    config.fonts = GameFonts();
    config.assetFolder = REEFDASH_ASSET_DIR;
    config.generatedAssetFolder = REEFDASH_GENERATED_ASSET_DIR;
    config.logLevel = eng::Log::Level::Warning;
    config.preferencesFile.clear();
    return config;
}

} // namespace testing_support
