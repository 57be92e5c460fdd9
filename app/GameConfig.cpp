#include "app/GameConfig.h"

#include "util/GameFonts.h"

#include <cstdlib>

// REEFDASH_ASSET_DIR and REEFDASH_GENERATED_ASSET_DIR are the build's folders (app/CMakeLists.txt).

namespace app {
namespace {
std::filesystem::path FromEnvironment(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}
} // namespace

eng::EngineConfig GameConfig() {
    eng::EngineConfig config;
    config.applicationName = "Reefdash";
    config.dataFolderName = "reefdash";
    // Every identifier already stored was derived with it: changing it would make new ones.
    config.deviceIdentityNamespace = "reefdash-device-v1";
    config.fonts = GameFonts();
    config.assetFolder = FromEnvironment("REEFDASH_ASSETS", REEFDASH_ASSET_DIR);
    config.generatedAssetFolder =
        FromEnvironment("REEFDASH_GENERATED_ASSETS", REEFDASH_GENERATED_ASSET_DIR);
    config.preferencesFile = "prefs.sqlite";
    return config;
}

} // namespace app
