#include "app/Deployment.h"
#include "app/GameConfig.h"
#include "app/Options.h"
#include "data/TableChecker.h"
#include "data/TableLoader.h"
#include "engine/app/Engine.h"
#include "engine/app/EngineConfig.h"
#include "engine/app/LaunchClock.h"
#ifdef __EMSCRIPTEN__
#include "engine/backend/web/WebPlatform.h"
#else
#include "engine/backend/sdl/MessageBox.h"
#include "engine/backend/sdl/OffscreenBackend.h"
#include "engine/backend/sdl/Platform.h"
#endif
#include "engine/core/Log.h"
#include "engine/device/DataFolderLock.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "services/AnalyticsSdkLayer.h"
#include "services/QorvGameCenter.h"
#include "startup/IntroScene.h"
#include "startup/PlayScene.h"
#include "util/SettingsFile.h"

#include <cstdio>
#include <memory>
#include <thread>
#include <utility>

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

// The lock in the data folder: a second copy on one folder would overwrite the first's
// progress with its own.
constexpr const char* kLockFile = "reefdash.lock";

// Says, on stderr and in a window also in a box, why the game does not start; the status.
int RefuseDataFolder(const eng::DataFolderLock& lock, const std::filesystem::path& folder) {
    const bool busy = lock.outcome() == eng::DataFolderLock::Outcome::Busy;
    const std::string what =
        busy ? "Another copy of Reefdash is using the data folder" : "Cannot lock the data folder";
    const std::string why =
        busy ? "Close it first, or give this one a folder of its own with --data-dir."
             : lock.error() + ", so another copy could overwrite this one's progress.";
    std::fprintf(stderr, "reefdash: %s %s. %s Not starting.\n", what.c_str(), folder.c_str(),
                 why.c_str());
    // The box does not wrap lines: the folder and the advice get their own.
    eng::ShowErrorBox(what + "\n" + folder.string() + "\n\n" + why);
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    eng::NoteLaunchStage("main");
    app::Options options;
    if (auto exitCode = app::ParseOptions(argc, argv, options)) return *exitCode;
    if (options.checkTables) return CheckTables(options.tablesDir);

    eng::EngineConfig config = ConfigFor(options);
    // The preferences open once the deployment's prefs secrets are known good: nothing may be
    // written under secrets the operator did not mean.
    const std::filesystem::path preferences = std::exchange(config.preferencesFile, {});
    eng::Configure(config);
    eng::Log::OpenFile(eng::Device::StateDirectory() / "reefdash.log");
    // Without its pictures and texts the game would draw boxes: it says where it looked.
    if (const app::AssetFolders assets = app::FindAssetFolders(); !assets.error.empty()) {
        std::fprintf(stderr, "reefdash: the game's files are missing (%s). Not starting.\n",
                     assets.error.c_str());
        eng::ShowErrorBox("The game's files are missing.\n\n" + assets.error);
        return 1;
    }
    eng::Log::Debug("Assets: " + config.assetFolder.string() + " and " +
                    config.generatedAssetFolder.string());
    // The default files may be absent; one named on the command line must be there, and is
    // then the only one read.
    const app::DeploymentOutcome deployment =
        options.settingsFile
            ? app::ApplyDeploymentSettings(*options.settingsFile,
                                           util::SettingsFile::IfMissing::Error)
            : app::ApplyDeploymentSettings(app::DeploymentSettingsFiles(),
                                           util::SettingsFile::IfMissing::NoSettings);
    if (!deployment.unreadable.empty()) {
        std::fprintf(stderr, "reefdash: cannot read the deployment settings %s; not starting\n",
                     deployment.unreadable.c_str());
        return 2;
    }
    if (!deployment.refusedSecret.empty()) {
        std::fprintf(stderr, "reefdash: the deployment setting %s was refused; not starting\n",
                     deployment.refusedSecret.c_str());
        return 2;
    }
    if (options.serviceUrl && !app::OverrideServiceUrl(*options.serviceUrl)) {
        std::fprintf(stderr, "reefdash: --service-url needs an http:// or https:// address with "
                             "a host, no user name and a port from 1 to 65535 if any\nRun "
                             "'reefdash --help' for the list of options.\n");
        return 2;
    }
    // After the checks that only read (a wrong setting is reported as such even beside a
    // running copy) and before anything is written in the data folder. Static, so that it is
    // held until the last writer (a singleton made during the run) is gone; the system drops
    // it at exit.
    static const eng::DataFolderLock lock =
        eng::DataFolderLock::Take(eng::Device::DataDirectory() / kLockFile);
    if (lock.outcome() != eng::DataFolderLock::Outcome::Held)
        return RefuseDataFolder(lock, eng::Device::DataDirectory());
    if (options.signedIn) QorvLib::QorvGameCenter::SetLocalPlayer(*options.signedIn);
#ifdef __EMSCRIPTEN__
    eng::PlayerPrefs::Open(eng::Device::DataDirectory() / preferences);
    eng::Platform platform = eng::OpenPlatform();
#else
    // A first launch makes the preferences database with synchronous writes: the display is
    // set up meanwhile, and waits for them only where it reads the window's placement.
    std::thread opening(eng::PlayerPrefs::Open, eng::Device::DataDirectory() / preferences);
    const auto awaitPrefs = [&opening] {
        if (!opening.joinable()) return;
        opening.join();
        eng::NoteLaunchStage("prefs");
    };
    eng::Platform platform = eng::OpenPlatform(awaitPrefs);
    awaitPrefs();
#endif
    if (!platform.backend) return 1;
#ifdef __EMSCRIPTEN__
    const long frames = options.frames > 0 ? options.frames : -1; // a page has no end
#else
    long frames = options.frames > 0 ? options.frames : (platform.picture ? 60 : -1);
#endif
    int status = 0;
    {
        auto engine = std::make_unique<eng::Engine>(std::move(platform.backend));
        IntroScene::Register();
        PlayScene::Register();
        const ScreenPilot::Mode mode = options.autoplayMode == "crazy" ? ScreenPilot::Mode::Crazy
                                       : options.autoplayMode == "normal"
                                           ? ScreenPilot::Mode::Normal
                                           : ScreenPilot::Mode::Either;
        PlayScene::SetAutoplay(options.autoplay.has_value(), options.autoplay.value_or(1), mode);
        engine->world().LoadSceneNow(options.noIntro ? PlayScene::Name : IntroScene::Name);
        eng::NoteLaunchStage("scene");
        // A desktop player named in the settings is signed in by the platform at launch, as a
        // phone signs in its owner; the game itself never starts a sign-in.
        if (!QorvLib::QorvGameCenter::LocalPlayer().empty())
            QorvLib::QorvGameCenter::instance()->Login();
#ifdef __EMSCRIPTEN__
        // The browser runs the frames from here on; main's frame is left as it stands.
        eng::RunInBrowser(std::move(engine), frames);
#else
        long ran = engine->Run(frames);
        if (platform.picture && !platform.picture->SaveScreenshot(*options.screenshot)) status = 1;
        if (options.headless) std::printf("reefdash: ran %ld frames headless.\n", ran);
#endif
    }
    eng::ClosePlatform();
    AnalyticsSdkLayer::Shutdown(); // writes what is queued before the process goes
    eng::PlayerPrefs::Close();
    return status;
}
