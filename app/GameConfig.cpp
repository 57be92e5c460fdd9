#include "app/GameConfig.h"

#include "engine/resources/FolderSearch.h"
#include "util/GameFonts.h"

#ifdef __EMSCRIPTEN__
#include "engine/core/Log.h"
#include "engine/net/WebAddress.h"
#include "services/AnalyticsSdkLayer.h"

#include <emscripten.h>
#else
#include "engine/backend/sdl/ProgramFolder.h"
#endif

#include <cstdlib>
#include <vector>

// REEFDASH_ASSET_DIR and REEFDASH_GENERATED_ASSET_DIR are the build's folders,
// REEFDASH_ASSETS_FROM_PROGRAM the installed ones seen from the game's (app/CMakeLists.txt).

#ifdef __EMSCRIPTEN__
// clang-format off
// The page's address parameter analytics-url (empty: none), else the server that served the
// page, whose /analytics takes the batches (web/serve.mjs; a host serves the same route).
EM_JS(char*, rd_page_analytics_url, (), {
    const named = new URLSearchParams(location.search).get('analytics-url');
    return rdNewString(named !== null ? named : `${location.origin}/analytics`);
});
// clang-format on
#endif

namespace app {
namespace {
namespace fs = std::filesystem;

#ifdef __EMSCRIPTEN__
// Where the desktop has its deployment settings' analytics_url, under their rule: plain http
// only to this machine (a phone's page over a network's http keeps its events unsent).
void UsePageAnalyticsAddress() {
    char* text = rd_page_analytics_url();
    const std::string url = text;
    std::free(text);
    if (url.empty()) return;
    if (!eng::IsWebAddress(url, eng::WebScheme::HttpsOrLoopbackHttp)) {
        eng::Log::Warning("Analytics: " + url +
                          " is not https or plain http to this machine; events are not uploaded");
        return;
    }
    AnalyticsSdkLayer::SetUploadUrl(url);
}
#endif

// Files every complete copy holds: a table, a picture, a sound and the intro clip.
const std::vector<fs::path> kAssetSamples = {"RemoteResources/SpreadResources/StringForUI.tsv",
                                             "UI/panel.svg", "Character/reefy_idle.svg"};
const std::vector<fs::path> kGeneratedSamples = {"Sound/effect_button.wav", "Intro/720x1280.webm"};

eng::FolderSearch Find(const char* variable, const fs::path& installed, const char* built,
                       const std::vector<fs::path>& samples) {
    const char* value = std::getenv(variable);
    // A folder named on purpose is the only one: falling back would hide the mistake.
    std::vector<fs::path> candidates;
    if (value && *value) {
        candidates = {value};
    } else {
        if (!installed.empty()) candidates.push_back(installed);
        candidates.push_back(built);
    }
    eng::FolderSearch search = eng::FindFolderHolding(candidates, samples);
    if (!search.error.empty() && value && *value)
        search.error = std::string("$") + variable + " " + search.error;
    return search;
}
} // namespace

fs::path InstalledAssetFolder(const fs::path& programFolder) {
    return programFolder.empty() ? fs::path() : programFolder / REEFDASH_ASSETS_FROM_PROGRAM;
}

AssetFolders FindAssetFolders(const fs::path& programFolder) {
    const fs::path installed = InstalledAssetFolder(programFolder);
    const eng::FolderSearch assets =
        Find("REEFDASH_ASSETS", installed, REEFDASH_ASSET_DIR, kAssetSamples);
    const eng::FolderSearch generated = Find("REEFDASH_GENERATED_ASSETS", installed,
                                             REEFDASH_GENERATED_ASSET_DIR, kGeneratedSamples);
    std::string error;
    if (!assets.error.empty()) error = "no asset folder: " + assets.error;
    if (!generated.error.empty())
        error += (error.empty() ? "" : "; ") + std::string("no generated asset folder: ") +
                 generated.error;
    return {assets.found, generated.found, error};
}

AssetFolders FindAssetFolders() {
#ifdef __EMSCRIPTEN__
    // The page puts the assets where the build says, in the browser's own file system.
    return {REEFDASH_ASSET_DIR, REEFDASH_GENERATED_ASSET_DIR, {}};
#else
    return FindAssetFolders(eng::ProgramFolder());
#endif
}

eng::EngineConfig GameConfig() {
    eng::EngineConfig config;
    config.applicationName = "Reefdash";
    config.dataFolderName = "reefdash";
    config.windowIcon = "Character/icon_reefy";
    // The play scene's backdrop (startup/PlayScene.cpp), under the spinner from the first frame.
    config.firstPictures = {"Ingame/bg_patten01"};
    // Every identifier already stored was derived with it: changing it would make new ones.
    config.deviceIdentityNamespace = "reefdash-device-v1";
    config.fonts = GameFonts();
    const AssetFolders folders = FindAssetFolders();
    config.assetFolder = folders.assets;
    config.generatedAssetFolder = folders.generated;
    config.preferencesFile = "prefs.sqlite";
#ifdef __EMSCRIPTEN__
    UsePageAnalyticsAddress();
#endif
    return config;
}

} // namespace app
