#include "JourneyFixture.h"
#include "ReferenceService.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "services/CloudFlags.h"
#include "services/CloudSave.h"
#include "services/LoginManager.h"
#include "services/QorvGameCenter.h"
#include "startup/InitializeScene.h"
#include "storage/QorvGameProperty.h"
#include "storage/SecurityPlayerPrefs.h"
#include "support/LoopbackService.h"
#include "ui/LoadingPanel.h"
#include "ui/LobbyDialog.h"
#include "ui/ResultDialog.h"

#include <httplib.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

using journey::Game;
using testing_support::LoopbackService;
using testing_support::ReferenceService;
using namespace std::chrono_literals;

namespace {

using Values = std::map<std::string, double>;

class CloudRestoreJourneyTest : public ::testing::Test {
protected:
    testing_support::TempDir root{"reefdash-cloud-journey"};
    eng::LogCapture log;

    CloudRestoreJourneyTest() {
        eng::Device::SetLanguageOverride("en");
        eng::Device::SetUniqueIdentifierOverride("device-cloud-journey");
        eng::Random::Seed(5);
    }
    ~CloudRestoreJourneyTest() override {
        QorvLib::QorvGameCenter::SetLocalPlayer("");
        eng::Device::Reset();
    }

    static bool Flag(std::string_view name) {
        return QorvLib::QorvGameProperty::instance()->GetBool(name, false);
    }
    // Every user-data entry the installation holds, by name.
    static Values Entries() {
        Values values;
        for (const auto& [type, entry] : Game::User().Entries())
            values[std::string(UserDataManager::NameOf(type))] = entry->Value();
        return values;
    }
    static Values Saved(const ReferenceService& service, const std::string& publicKey) {
        auto json = nlohmann::json::parse(service.GetMeta(publicKey, "userinfo"), nullptr, false);
        Values values;
        if (!json.is_object()) return values;
        for (const auto& [name, value] : json.items())
            if (value.is_number()) values[name] = value.get<double>();
        return values;
    }
    // What an earlier session on this device left on the service: registers as the device and
    // writes `values` as its saved game; the keys come back.
    static std::string SeedSavedGame(const ReferenceService& service, const Values& values) {
        httplib::Client client("127.0.0.1", service.port());
        auto account = client.Post(
            "/player/register/",
            httplib::MultipartFormDataItems{{"realm", LoginManager::settings().REALM, "", ""},
                                            {"device_id", "device-cloud-journey", "", ""}});
        EXPECT_TRUE(account && account->status == 200);
        auto keys = nlohmann::json::parse(account ? account->body : "", nullptr, false);
        if (!keys.is_object()) return {};
        auto written = client.Post(
            "/player/set_meta/",
            httplib::MultipartFormDataItems{{"private_key", keys.value("private_key", ""), "", ""},
                                            {"key", "reefdash/userinfo", "", ""},
                                            {"value", nlohmann::json(values).dump(), "", ""}});
        EXPECT_TRUE(written && written->status == 200);
        return keys.value("public_key", "");
    }
    static void StoreLocally(const Values& values) {
        for (const auto& [name, value] : values)
            SecurityPlayerPrefs::SetFloat(name, static_cast<float>(value));
        SecurityPlayerPrefs::Save();
    }
    // The platform's player signs in, as the phone's game services do on their own.
    static void SignIn(Game& game) {
        QorvLib::QorvGameCenter::SetLocalPlayer("Mina");
        QorvLib::QorvGameCenter::instance()->Login();
        game.Frame();
        EXPECT_TRUE(QorvLib::QorvGameCenter::instance()->DidGameCenterAuthenticationComplete());
    }
    // Real time for requests in flight to land.
    static void Settle(Game& game) {
        game.StepUntilAnswered([] { return false; }, 300ms);
    }
};

// Installation 1 plays with the bot on every screen; its save reaches the service. On the
// same device a new installation with a signed-in player reaches the lobby, taps the cloud
// button and gets it all back behind the spinner; the button has nothing more to fetch after.
TEST_F(CloudRestoreJourneyTest, ASavedGameComesBackThroughTheLobbysCloudButton) {
    ReferenceService service(root / "players.sqlite");
    Values played;
    std::string publicKey;
    {
        Game first(service.Url(), 0.9f); // runs of a few dozen points
        first.LaunchWithoutIntro();
        int results = 0;
        eng::Ref<ResultDialog> counted;
        first.StepUntil(
            [&] {
                auto* result = UIDialogManager::instance()->Find<ResultDialog>();
                if (result && result != counted.get()) {
                    counted = result;
                    ++results;
                }
                return results >= 2 && Game::Top<LobbyDialog>();
            },
            3600);
        ASSERT_TRUE(Game::Top<LobbyDialog>()) << results << " results, then home";
        Game::Bot(false);
        publicKey = CloudSave::instance()->PublicKey;
        ASSERT_FALSE(publicKey.empty()) << "registered at start-up";
        played = Entries();
        EXPECT_GT(played["BestScoreInCrazyMode"], 0) << "the normal-mode best";
        EXPECT_GT(played["GamePlayPerDay"], 0);
        EXPECT_TRUE(
            first.StepUntilAnswered([&] { return Saved(service, publicKey) == played; }, 10s))
            << "every entry reaches the service";
    }

    Game second(service.Url());
    second.LaunchWithoutIntro();
    SignIn(second);
    ASSERT_TRUE(second.StepUntilAnswered([] { return Game::Top<LobbyDialog>(); }, 10s));
    LobbyDialog* lobby = second.WaitFor<LobbyDialog>(1);
    ASSERT_TRUE(lobby);
    Game::Bot(false);
    EXPECT_EQ(CloudSave::instance()->PublicKey, publicKey) << "the same device is the same player";
    EXPECT_EQ(Game::User()[Game::Type::BestScoreInCrazyMode], 0);
    Settle(second);
    EXPECT_EQ(Saved(service, publicKey), played) << "a fresh start does not replace the save";

    EXPECT_TRUE(lobby->crazyModeDarkBtn->activeSelf());
    second.Tap(*lobby, "BtnCloud");
    EXPECT_TRUE(LoadingPanel::Current()) << "the spinner while the service is read";
    ASSERT_TRUE(second.StepUntilAnswered([] { return !LoadingPanel::Current(); }, 10s));
    Values restored = Entries();
    for (const auto& [name, value] : played) {
        EXPECT_EQ(restored[name], value) << name;
        EXPECT_EQ(SecurityPlayerPrefs::GetFloat(name, -1), value) << name << " on the device";
    }
    EXPECT_EQ(lobby->crazyModeDarkBtn->activeSelf(), played["IsOpenCrazyMode"] <= 0)
        << "the lobby shows what came back";
    EXPECT_TRUE(Flag(CloudFlags::did_checked_cloud_data));

    // The restore goes back as this installation's save; then the button asks nothing more.
    ASSERT_TRUE(second.StepUntilAnswered([] { return Flag(CloudFlags::wrote_userinfo); }, 10s));
    Settle(second);
    const int answered = service.answered();
    EXPECT_GT(answered, 0);
    log.Clear();
    second.Tap(*lobby, "BtnCloud");
    EXPECT_FALSE(LoadingPanel::Current()) << "up and down at once";
    Settle(second);
    EXPECT_EQ(service.answered(), answered) << "no request";
    EXPECT_EQ(log.Count("####> ProceedCloudData : False"), 1);
    EXPECT_EQ(Entries(), restored);
}

// Played online (the saved game holds crazy best 80, normal best 30), then offline (125, 41,
// two sharks unlocked): the lobby's cloud button used to put 80 / 30 / locked back and write
// that to the service. The newer progress stays, on the device and on the service.
TEST_F(CloudRestoreJourneyTest, TheCloudButtonKeepsProgressMadeOfflineAndSavesIt) {
    ReferenceService service(root / "players.sqlite");
    const std::string publicKey = SeedSavedGame(
        service, {{"FirstLogin", 1}, {"BestScore", 80}, {"BestScoreInCrazyMode", 30}});
    ASSERT_FALSE(publicKey.empty());
    Game game(service.Url());
    const Values offline = {{"FirstLogin", 1}, {"BestScore", 125}, {"BestScoreInCrazyMode", 41},
                            {"Skin2", 1},      {"Skin3", 1},       {"IsOpenCrazyMode", 1}};
    StoreLocally(offline);
    game.LaunchWithoutIntro();
    SignIn(game);
    ASSERT_TRUE(game.StepUntilAnswered([] { return Game::Top<LobbyDialog>(); }, 10s));
    LobbyDialog* lobby = game.WaitFor<LobbyDialog>(1);
    ASSERT_TRUE(lobby);
    Game::Bot(false);

    game.Tap(*lobby, "BtnCloud");
    ASSERT_TRUE(game.StepUntilAnswered([] { return !LoadingPanel::Current(); }, 10s));
    EXPECT_TRUE(Flag(CloudFlags::did_checked_cloud_data)) << "the restore ran";
    for (const auto& [name, value] : offline) {
        Game::Type type;
        ASSERT_TRUE(UserDataManager::FromName(name, type));
        EXPECT_EQ(Game::User()[type], value) << name;
        EXPECT_EQ(SecurityPlayerPrefs::GetFloat(name, -1), value) << name << " on the device";
    }
    // The launch's first write is already the merge; either way the service ends up newest.
    EXPECT_TRUE(game.StepUntilAnswered(
        [&] {
            Values saved = Saved(service, publicKey);
            for (const auto& [name, value] : offline)
                if (saved[name] != value) return false;
            return true;
        },
        10s));
}

// A service that is gone, fails every request or never answers: the start-up still reaches
// the lobby within its waits, the cloud button gives up, and the data of an earlier session
// on the device is all still there.
TEST_F(CloudRestoreJourneyTest, AFailingServiceStillLeadsToTheLobbyAndNothingLocalIsLost) {
    LoopbackService stopped(LoopbackService::Kind::Refuses);
    // Answers every request with HTTP 500, as a service whose database has gone would.
    LoopbackService failing(LoopbackService::Kind::Answers,
                            R"({"success": false, "error": "database"})", 500);
    LoopbackService hanging(LoopbackService::Kind::Silent);
    // A captive portal answers every request with its sign-in page.
    LoopbackService portal(LoopbackService::Kind::Answers,
                           "<html><body>Sign in to the harbour wifi</body></html>", 200);
    struct Case {
        const char* what;
        std::string url;
        bool hangs;
        bool requestFails; // no HTTP answer below 400
    } cases[] = {
        {"stopped", stopped.Url(), false, true},
        {"answering 500", failing.Url(), false, true},
        {"hanging", hanging.Url(), true, false},
        {"portal page", portal.Url(), false, false},
    };
    const Values earlier = {{"FirstLogin", 1},       {"BestScoreInCrazyMode", 77},
                            {"BestScore", 12},       {"Skin2", 1},
                            {"CurrentCharacter", 2}, {"IsOpenCrazyMode", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game game(c.url);
        for (const auto& [name, value] : earlier)
            SecurityPlayerPrefs::SetFloat(name, static_cast<float>(value));
        SecurityPlayerPrefs::Save();

        game.LaunchWithoutIntro();
        SignIn(game);
        // Large real-time steps: the start-up's waits count real time.
        const float dt = 0.25f;
        float waited = 0;
        ASSERT_TRUE(game.StepUntilAnswered(
            [&] {
                waited += dt;
                return Game::Top<LobbyDialog>() != nullptr;
            },
            30s, dt));
        EXPECT_LE(waited, 0.1f + InitializeScene::TIME_OUT + 3 * dt);
        if (c.hangs) {
            EXPECT_GE(waited, InitializeScene::TIME_OUT) << "the registration's wait";
        } else {
            // Virtual seconds of the frames stepped, not a speed goal: a failure known at once
            // used to wait out the whole time-out when the reply was no account.
            EXPECT_LT(waited, 5.0f) << "a failure known at once ends the wait";
            EXPECT_EQ(log.Count("####> Login: no account keys yet"), 1);
        }
        EXPECT_EQ(log.Count("PlayerAPI Failed.player/register") > 0, c.requestFails);
        EXPECT_FALSE(LoadingPanel::Current()) << "the spinner goes with the lobby";
        LobbyDialog* lobby = game.WaitFor<LobbyDialog>(1);
        ASSERT_TRUE(lobby);
        Game::Bot(false);

        game.Tap(*lobby, "BtnCloud");
        ASSERT_TRUE(game.StepUntilAnswered([] { return !LoadingPanel::Current(); }, 10s));
        EXPECT_FALSE(Flag(CloudFlags::did_checked_cloud_data)) << "the one restore is not spent";
        Settle(game);
        for (const auto& [name, value] : earlier) {
            Game::Type type;
            ASSERT_TRUE(UserDataManager::FromName(name, type));
            EXPECT_EQ(Game::User()[type], value) << name;
            EXPECT_EQ(SecurityPlayerPrefs::GetFloat(name, -1), value) << name << " on the device";
        }
        EXPECT_FALSE(lobby->crazyModeDarkBtn->activeSelf());
        EXPECT_EQ(lobby->scrollSnap->currentPage(), 2);
        EXPECT_FALSE(lobby->scrollContents->GetChild(2)->GetChild(0)->gameObject().activeSelf());
        log.Clear();
    }
}

} // namespace
