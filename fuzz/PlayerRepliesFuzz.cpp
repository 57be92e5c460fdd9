// The player service's replies as the game reads them, over a loopback connection: the
// registration's account, the saved game ("userinfo", then restored into the user data), the
// three preference sets and a write's answer. The input is the body of every answer. One
// headless engine runs for the whole process, as in a game where the service answers so.
#include "FuzzSetup.h"
#include "engine/app/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/device/Device.h"
#include "engine/net/HttpClient.h"
#include "services/CloudSave.h"
#include "services/LoginManager.h"
#include "services/PlayerprefSaveKeys.h"
#include "services/QorvGameCenter.h"
#include "services/SaveReply.h"
#include "support/LoopbackService.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

eng::Engine& Game() {
    // Never destroyed: the singletons it holds outlive every input, and the process ends
    // with them still in use.
    static eng::Engine* engine = [] {
        fuzzing::Setup();
        eng::Device::SetLanguageOverride("en");
        eng::Device::SetUniqueIdentifierOverride("fuzz-device");
        eng::Http::SetTimeouts(std::chrono::seconds(2), std::chrono::seconds(5));
        QorvLib::QorvGameCenter::SetLocalPlayer("");
        return new eng::Engine(std::make_unique<eng::HeadlessBackend>());
    }();
    return *engine;
}

// Every request here reports, with an answer or a failure, well within the time-outs; one
// that never does leaves a waiting screen for ever, so it stops the run.
void StepUntil(const std::function<bool()>& done, const char* what) {
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > limit) {
            std::fprintf(stderr, "PlayerRepliesFuzz: %s never reported\n", what);
            std::abort();
        }
        Game().Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Game();
    testing_support::LoopbackService service(testing_support::LoopbackService::Kind::Answers,
                                             std::string(fuzzing::Text(data, size)));
    LoginManager::Settings settings;
    settings.PLAYER_API_URL = service.Url();
    LoginManager::Configure(settings);
    LoginManager& login = *LoginManager::instance();
    CloudSave& cloud = *CloudSave::instance();

    bool registered = false;
    cloud.RegisterPlayer([&registered](bool) { registered = true; });
    StepUntil([&] { return registered; }, "the registration");
    // A reply that is no account leaves the keys as they were; the reads below need some.
    if (cloud.PublicKey.empty()) cloud.PublicKey = "fuzz-public";
    if (cloud.PrivateKey.empty()) cloud.PrivateKey = "fuzz-private";

    bool read = false;
    cloud.ReadSavedGame([&read, &cloud](auto restored, bool) {
        if (restored) cloud.SetUserPropertyData(*restored);
        read = true;
    });
    StepUntil([&] { return read; }, "the saved game's read");

    PlayerprefSaveKeys::Load();
    const auto sets = PlayerprefSaveKeys::IsLoadFinished;
    StepUntil([&] { return sets->Value() == PlayerprefSaveKeys::StepLoad::third_end; },
              "the preference sets' read");

    bool written = false;
    login.SetPlayerMeta("userinfo", cloud.PrivateKey, "{}", [&written](const std::string& reply) {
        LogSaveReply(reply);
        written = true;
    });
    StepUntil([&] { return written; }, "a write's answer");
    // What the replies set off (a restore's write-back) may still be sending: ended here, or
    // the service would wait for the rest of its request as it stops.
    eng::Http::Shutdown();
    return 0;
}
