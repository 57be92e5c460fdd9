/*
 * Drives the game's login, user data and cloud save against services on loopback and compares what
 * ends up on the device with what the service holds. An installation object plays the part of one
 * process: it opens its own folder and preferences, builds a headless engine and steps frames
 * until a condition holds, because answers are picked up as frames run. The managers are reached
 * through process-wide instances, so one installation has to be gone before the next is built. The
 * fixture fixes the device identifier and restores the shared settings afterwards.
 */
#include "ReferenceService.h"
#include "data/TableLoader.h"
#include "engine/app/Engine.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/net/HttpClient.h"
#include "engine/prefs/PlayerPrefs.h"
#include "services/CloudFlags.h"
#include "services/CloudSave.h"
#include "services/LoginManager.h"
#include "services/PlayerprefSaveKeys.h"
#include "services/QorvGameCenter.h"
#include "storage/QorvGameProperty.h"
#include "storage/SecurityPlayerPrefs.h"
#include "support/LoopbackService.h"
#include "support/TempDir.h"

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Type = UserDataManager::UserDataType;
using testing_support::ReferenceService;
using testing_support::TempDir;

namespace {

// Both installations of the first test register under this identifier, which is why they are given
// the same public key.
constexpr const char* kDevice = "e2e-device-7d21c0";

// A loopback port that accepts connections (the kernel completes them) and never answers.
class SilentPort {
public:
    // The address is zeroed, so the port asked for is 0 and the kernel picks a free one;
    // getsockname then reads the choice back into the same struct. With no accept call, a client's
    // connection completes and waits in the backlog of 16 while its request goes unanswered.
    SilentPort() {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&addr), size) != 0 || ::listen(_fd, 16) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &size) != 0)
            throw std::runtime_error("cannot listen on loopback");
        _port = ntohs(addr.sin_port);
    }
    ~SilentPort() { ::close(_fd); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }

private:
    int _fd = -1;
    int _port = 0;
};

// One installation of the game on the device: a data folder and preferences of its own and
// a fresh headless engine, as a new process would have them.
class Installation {
public:
    // The data folder and preferences are in place before the engine and the managers are touched,
    // so what they read and write belongs to this installation.
    explicit Installation(const std::string& serviceUrl) {
        Dovr::TableLoader::ClearForTests();
        eng::Device::SetDataDirectory(_dir.path());
        eng::PlayerPrefs::Open(_dir / "prefs.db");
        auto backend = std::make_unique<eng::HeadlessBackend>();
        // The raw pointer is taken before ownership moves into the engine; it is valid for as long
        // as the engine lives.
        _backend = backend.get();
        _engine = std::make_unique<eng::Engine>(std::move(backend));
        // These lists are static and outlive an installation: without clearing them, the second
        // one would start out knowing the first one's "opt.level".
        PlayerprefSaveKeys::_int_keys.clear();
        PlayerprefSaveKeys::_float_keys.clear();
        PlayerprefSaveKeys::_string_keys.clear();
        LoginManager::Settings settings;
        settings.PLAYER_API_URL = serviceUrl;
        EXPECT_TRUE(LoginManager::Configure(settings));
        login(); // as at start-up: the account manager first, then the user data
        data();
    }
    // The engine goes first, while the preferences are still open. The folder is a member, so it
    // is destroyed after this body, when the preferences file is already closed.
    ~Installation() {
        _engine.reset();
        eng::PlayerPrefs::Close();
        Dovr::TableLoader::ClearForTests();
        LoginManager::Configure(LoginManager::Settings{});
    }

    static LoginManager& login() { return *LoginManager::instance(); }
    static UserDataManager& data() { return *UserDataManager::instance(); }
    static CloudSave& cloud() { return *CloudSave::instance(); }
    static bool Flag(std::string_view name) {
        return QorvLib::QorvGameProperty::instance()->GetBool(name, false);
    }

    // The time step is simulated and nothing sleeps here, so a caller can run through long game
    // waits quickly by passing a large step.
    void Frame(float dt = 1.0f / 60.0f) {
        _backend->SetFrameTime(dt);
        _engine->Frame();
    }
    // The condition is tested before the first frame, so one that already holds steps nothing. The
    // limit counts wall-clock time, and the short sleep leaves the network time to answer between
    // frames.
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit = 5s) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // For requests that offer no condition to wait on, or to give an unwanted one the chance to
    // show up.
    void StepAWhile() {
        auto end = std::chrono::steady_clock::now() + 200ms;
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(1ms);
        }
    }
    // Gives the login's result, or nothing when none came within the 5 s default limit. The
    // handler refers to a local variable, so it is replaced before returning; a late answer would
    // otherwise write to a dead object.
    std::optional<bool> Register() {
        std::optional<bool> ok;
        login().OnLoginCompleted = [&ok](bool result) { ok = result; };
        login().Login();
        StepUntil([&ok] { return ok.has_value(); });
        login().OnLoginCompleted = [](bool) {};
        return ok;
    }

private:
    TempDir _dir{"reefdash-install"};
    eng::HeadlessBackend* _backend = nullptr;
    std::unique_ptr<eng::Engine> _engine;
};

class CloudServiceTest : public ::testing::Test {
protected:
    CloudServiceTest() {
        eng::Device::SetLanguageOverride("en");
        eng::Device::SetUniqueIdentifierOverride(kDevice);
        QorvLib::QorvGameCenter::SetLocalPlayer("");
    }
    // One test shortens the HTTP time-outs, and the player, device and HTTP state are
    // process-wide, so they are put back here for the tests that follow.
    ~CloudServiceTest() override {
        eng::Http::Shutdown();
        eng::Http::SetTimeouts(eng::Http::kDefaultConnectTimeout, eng::Http::kDefaultTotalTimeout);
        QorvLib::QorvGameCenter::SetLocalPlayer("");
        eng::Device::Reset();
    }
    eng::LogCapture log;
    TempDir root{"reefdash-cloud-e2e"};
};

TEST_F(CloudServiceTest, ASavedGameReachesASecondInstallationOfTheSameDevice) {
    ReferenceService service(root / "players.sqlite");
    std::string publicKey;
    {
        Installation first(service.Url());
        ASSERT_EQ(first.Register(), true);
        auto& data = Installation::data();
        data[Type::BestScore] = 4321;
        data[Type::Skin2] = 1;
        data[Type::CurrentCharacter] = 2;
        PlayerprefSaveKeys::SetInt("opt.level", 3); // goes out with the next user-data write
        ASSERT_TRUE(first.StepUntil([] { return Installation::Flag(CloudFlags::wrote_userinfo); }));
        // The flag reports the user data alone; these extra frames let the write of the keyed
        // values land before the engine is torn down.
        first.StepAWhile();
        publicKey = Installation::cloud().PublicKey;
    }
    // Parsing without exceptions turns a missing or broken save into a value that is no object, so
    // the next assertion fails instead of the test throwing.
    auto saved = nlohmann::json::parse(service.GetMeta(publicKey, "userinfo"), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.value("BestScore", 0.0), 4321.0);
    EXPECT_EQ(saved.value("Skin2", 0.0), 1.0);
    EXPECT_EQ(saved.value("FirstLogin", 0.0), 1.0);
    // The dot of "opt.level" is stored as an at sign on the service; the restore below finds the
    // value under the dotted name again.
    EXPECT_EQ(service.GetMeta(publicKey, "int_data"), R"({"opt@level":3})");

    Installation second(service.Url());
    ASSERT_EQ(second.Register(), true);
    auto& data = Installation::data();
    EXPECT_EQ(Installation::cloud().PublicKey, publicKey) << "the same device is the same player";
    // A change before the restore joins the saved game instead of replacing it: the service
    // used to keep the old copy untouched and stop there, so the reinstall's own progress never
    // went up; now what goes up is the merge of both.
    data[Type::TutoCheck] = 1;
    // The whole object is compared: BestScore must stay 4321 although this installation has not
    // restored it yet, and TutoCheck must join it as 1.
    auto merged = saved;
    merged["TutoCheck"] = 1.0;
    EXPECT_TRUE(second.StepUntil(
        [&] { return nlohmann::json::parse(service.GetMeta(publicKey, "userinfo")) == merged; }));

    QorvLib::QorvGameCenter::SetLocalPlayer("Mina");
    std::optional<bool> signedIn;
    Installation::login().OnSNSLoginCompleted = [&](bool ok) { signedIn = ok; };
    Installation::login().SNSLogin(false);
    ASSERT_TRUE(second.StepUntil([&] { return signedIn.has_value(); }));
    ASSERT_TRUE(*signedIn);
    ASSERT_TRUE(QorvLib::QorvGameCenter::instance()->DidGameCenterAuthenticationComplete());

    // What the cloud button does.
    std::optional<CloudSave::CloudData> restored;
    // Kept apart from the result, since a failed read also reports, with an empty value.
    bool reported = false;
    Installation::cloud().OnReadCloudDataCompleted = [&](auto r) {
        reported = true;
        restored = std::move(r);
    };
    Installation::cloud().StartRoutine(Installation::cloud().ProceedCloudData());
    ASSERT_TRUE(second.StepUntil([&] { return reported; }));
    ASSERT_TRUE(restored.has_value());
    PlayerprefSaveKeys::Load();
    Installation::cloud().SetUserPropertyData(*restored);
    ASSERT_TRUE(second.StepUntil([] {
        // The load advances with the frames, so the values are compared after its last step has
        // been reached.
        return PlayerprefSaveKeys::IsLoadFinished->Value() ==
               PlayerprefSaveKeys::StepLoad::third_end;
    }));
    EXPECT_EQ(data[Type::BestScore], 4321);
    EXPECT_EQ(data[Type::Skin2], 1);
    EXPECT_EQ(data[Type::CurrentCharacter], 2);
    // Checked in the preferences as well as in memory, so the restored values would survive a
    // restart.
    EXPECT_EQ(SecurityPlayerPrefs::GetFloat("BestScore", 0), 4321);
    EXPECT_EQ(SecurityPlayerPrefs::GetInt("opt.level", 0), 3);
    EXPECT_TRUE(Installation::Flag(CloudFlags::did_checked_cloud_data));

    // The restore goes back to the service as this installation's own save.
    ASSERT_TRUE(second.StepUntil([] { return Installation::Flag(CloudFlags::wrote_userinfo); }));
    auto written = nlohmann::json::parse(service.GetMeta(publicKey, "userinfo"));
    EXPECT_EQ(written.value("BestScore", 0.0), 4321.0);
    // The handler refers to this test's local variables and must not outlive them.
    Installation::cloud().OnReadCloudDataCompleted = nullptr;
}

// Whatever the service does, every caller hears back, the cloud read's wait ends after its
// 30 s of real time, and nothing kept on the device is lost.
TEST_F(CloudServiceTest, AFailingServiceCostsNothingLocal) {
    // Answers every request with HTTP 500, as a service whose database has gone would.
    testing_support::LoopbackService failing(testing_support::LoopbackService::Kind::Answers,
                                             R"({"success": false, "error": "database"})", 500);
    SilentPort silent;
    std::string stoppedUrl;
    {
        // Started just to obtain an address: once the block ends nothing listens there, and
        // connections are refused.
        ReferenceService stopped(root / "stopped.sqlite");
        stoppedUrl = stopped.Url();
    }
    struct Case {
        const char* name;
        std::string url;
        bool hangs;
    } cases[] = {
        {"stopped", stoppedUrl, false},
        {"answering 500", failing.Url(), false},
        {"hanging", silent.Url(), true},
    };
    // The silent port does complete connections, so the total limit of 1.5 s is what ends a
    // hanging request. That lies well inside the 5 s that registering waits, so this case too
    // yields false and not an empty result.
    eng::Http::SetTimeouts(500ms, 1500ms);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation install(c.url);
        auto& data = Installation::data();
        EXPECT_EQ(install.Register(), false);
        // Keys from an earlier registration, so that every cloud operation is really sent.
        Installation::cloud().PublicKey = "pub-earlier";
        Installation::cloud().PrivateKey = "priv-earlier";
        data[Type::BestScore] = 77;
        PlayerprefSaveKeys::SetString("profile.nick", "Mina");

        // The outer level tells whether a report came, the inner one whether it carried data: a
        // failed read is a filled outer value holding an empty inner one.
        std::optional<std::optional<CloudSave::CloudData>> report;
        Installation::cloud().OnReadCloudDataCompleted = [&](auto r) { report = std::move(r); };
        auto wait = Installation::cloud().StartRoutine(Installation::cloud().ProceedCloudData());
        // 125 frames of 0.25 s make 31.25 s of game time, just past the 30 s wait. They run
        // without sleeping, so the 1.5 s request limit, which counts wall-clock time, has not yet
        // passed in the hanging case.
        for (int frame = 0; frame < 125 && wait.IsRunning(); ++frame)
            install.Frame(0.25f);
        EXPECT_FALSE(wait.IsRunning()) << "the wait ends by its time-out at the latest";
        if (c.hangs) {
            EXPECT_FALSE(report.has_value()) << "the hanging read is still out";
        }
        // These frames do sleep, which lets the request's own time-out expire and the late report
        // arrive after the routine has ended.
        ASSERT_TRUE(install.StepUntil([&] { return report.has_value(); }));
        EXPECT_FALSE(report->has_value());
        EXPECT_FALSE(Installation::Flag(CloudFlags::did_checked_cloud_data));

        PlayerprefSaveKeys::Load();
        ASSERT_TRUE(install.StepUntil([] {
            return PlayerprefSaveKeys::IsLoadFinished->Value() ==
                   PlayerprefSaveKeys::StepLoad::third_end;
        }));
        // The write waits for a successful read of the service's copy (a failed read is not
        // "nothing stored"); a hanging service fails the read only by the time-out.
        ASSERT_TRUE(install.StepUntil([&] { return log.Contains("####> Save waits"); }, 15s));
        // Each of these services would make such a request fail and log this line, so a count of
        // zero shows that no write was attempted.
        EXPECT_EQ(log.Count("PlayerAPI Failed.player/set_meta"), 0);
        EXPECT_EQ(data[Type::BestScore], 77);
        EXPECT_EQ(SecurityPlayerPrefs::GetFloat("BestScore", 0), 77);
        EXPECT_EQ(SecurityPlayerPrefs::GetString("profile.nick", ""), "Mina");
        EXPECT_FALSE(Installation::Flag(CloudFlags::wrote_userinfo));
        Installation::cloud().OnReadCloudDataCompleted = nullptr;
        // The next case waits for the same "Save waits" line and would otherwise find this one's.
        log.Clear();
    }
}

} // namespace
