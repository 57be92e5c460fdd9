#include "app/Deployment.h"
#include "app/Options.h"
#include "app/Platform.h"
#include "data/TableChecker.h"
#include "data/TableLoader.h"
#include "engine/app/Engine.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/QorvGameCenter.h"
#include "startup/IntroScene.h"
#include "startup/PlayScene.h"

#include <cstdio>

namespace {
int CheckTables(const std::string& dir) {
    std::filesystem::path folder =
        dir.empty() ? eng::Resources::Root() / std::string(Dovr::TableLoader::Folder)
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
} // namespace

int main(int argc, char** argv) {
    app::Options options;
    if (auto exitCode = app::ParseOptions(argc, argv, options)) return *exitCode;
    if (options.checkTables) return CheckTables(options.tablesDir);

    eng::Log::Level level = eng::Log::Level::Debug;
    eng::Log::ParseLevel(options.logLevel, level);
    eng::Log::SetLevel(level);
    if (options.seed) eng::Random::Seed(*options.seed);
    if (options.dataDir) eng::Device::SetDataDirectory(*options.dataDir);
    if (options.language) eng::Device::SetLanguageOverride(*options.language);
    app::ApplyDeploymentSettings(
        options.settingsFile.value_or(eng::Device::DataDirectory() / "deployment.conf"));
    if (options.serviceUrl && !app::OverrideServiceUrl(*options.serviceUrl)) {
        std::fprintf(stderr, "reefdash: --service-url needs an http:// or https:// address with "
                             "a host\nRun 'reefdash --help' for the list of options.\n");
        return 2;
    }
    if (options.signedIn) QorvLib::QorvGameCenter::SetLocalPlayer(*options.signedIn);
    eng::PlayerPrefs::Open(eng::Device::DataDirectory() / "prefs.sqlite");

    app::Platform platform = app::OpenPlatform(options);
    if (!platform.backend) return 1;
    long frames = options.frames > 0 ? options.frames : (platform.offscreen ? 60 : -1);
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
        if (platform.offscreen && !platform.offscreen->SaveScreenshot(*options.screenshot))
            status = 1;
        if (options.headless) std::printf("reefdash: ran %ld frames headless.\n", ran);
    }
    app::ClosePlatform();
    AnalyticsSdkLayer::Shutdown(); // writes what is queued before the process goes
    eng::PlayerPrefs::Close();
    return status;
}
