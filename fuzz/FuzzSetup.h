#pragma once

#include "engine/app/EngineConfig.h"
#include "support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzzing {

// The process's own scratch folder, removed when it exits.
inline const testing_support::TempDir& Folder() {
    static const testing_support::TempDir folder("reefdash-fuzz");
    return folder;
}

// The engine as every game target runs it: the build's assets, data and configuration folders
// in Folder() (so a run never touches the player's files) with a preferences store there, and
// nothing logged, since a fuzzer logs millions of refused inputs. Called at the top of each
// input; only the first call does anything.
inline const testing_support::TempDir& Setup() {
    const testing_support::TempDir& folder = Folder();
    static const bool configured = [&folder] {
        eng::EngineConfig config;
        config.applicationName = "Reefdash fuzz";
        config.assetFolder = REEFDASH_ASSET_DIR;
        config.dataDirectory = folder / "data";
        config.configDirectory = folder / "config";
        config.logLevel = eng::Log::Level::Off;
        eng::Configure(config);
        return true;
    }();
    (void)configured;
    return folder;
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace fuzzing
