#include "app/Deployment.h"
#include "app/GameConfig.h"
#include "app/Options.h"
#include "data/TableChecker.h"
#include "data/TableLoader.h"
#include "engine/app/Engine.h"
#include "engine/app/EngineConfig.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/backend/sdl/Platform.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/QorvGameCenter.h"
#include "startup/IntroScene.h"
#include "startup/PlayScene.h"

#include <cstdio>

namespace {
int CheckTables(const std::string& dir) {
    std::filesystem::path folder =
        dir.empty() ? app::GameConfig().assetFolder / std::string(Dovr::TableLoader::Folder)
                    : std::filesystem::path(dir);
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "reefdash: no table folder at %s\n", folder.c_str());
        return 2;
    }
    auto problems = Dovr::TableChecker::Check(folder);
    for (const auto& p : problems)
        std::puts(p.c_str());
    if (problems.empty()) std::printf("%s: tables fit to ship\n", folder.c_str());
    return problems.empty() ? 0 : 1;
}

eng::EngineConfig ConfigFor(const app::Options& options) {
    eng::EngineConfig config = app::GameConfig();
    eng::Log::ParseLevel(options.logLevel, config.logLevel); // checked by ParseOptions
    config.seed = options.seed;
    config.dataDirectory = options.dataDir;
    config.language = options.language;
    config.output = options.screenshot ? eng::EngineConfig::Output::Picture
                    : options.headless ? eng::EngineConfig::Output::Headless
                                       : eng::EngineConfig::Output::Window;
    return config;
}
} // namespace

int main(int argc, char** argv) {
    app::Options options;
    if (auto exitCode = app::ParseOptions(argc, argv, options)) return *exitCode;
    if (options.checkTables) return CheckTables(options.tablesDir);

    eng::Configure(ConfigFor(options));
    app::ApplyDeploymentSettings(
        options.settingsFile.value_or(eng::Device::DataDirectory() / "deployment.conf"));
    if (options.serviceUrl && !app::OverrideServiceUrl(*options.serviceUrl)) {
        std::fprintf(stderr, "reefdash: --service-url needs an http:// or https:// address with "
                             "a host\nRun 'reefdash --help' for the list of options.\n");
        return 2;
    }
    if (options.signedIn) QorvLib::QorvGameCenter::SetLocalPlayer(*options.signedIn);

    eng::Platform platform = eng::OpenPlatform();
    if (!platform.backend) return 1;
    long frames = options.frames > 0 ? options.frames : (platform.picture ? 60 : -1);
    int status = 0;
    {
        eng::Engine engine(std::move(platform.backend));
        IntroScene::Register();
        PlayScene::Register();
        PlayScene::SetAutoplay(options.autoplay.has_value(), options.autoplay.value_or(1));
        engine.world().LoadSceneNow(options.noIntro ? PlayScene::Name : IntroScene::Name);
        // A desktop player named in the settings is signed in by the platform at launch, as a
        // phone signs in its owner; the game itself never starts a sign-in.
        if (!QorvLib::QorvGameCenter::LocalPlayer().empty())
            QorvLib::QorvGameCenter::instance()->Login();
        long ran = engine.Run(frames);
        if (platform.picture && !platform.picture->SaveScreenshot(*options.screenshot)) status = 1;
        if (options.headless) std::printf("reefdash: ran %ld frames headless.\n", ran);
    }
    eng::ClosePlatform();
    AnalyticsSdkLayer::Shutdown(); // writes what is queued before the process goes
    eng::PlayerPrefs::Close();
    return status;
}
