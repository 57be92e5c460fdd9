/*
 * Exercises the player account requests against a recording service: the login object builds the
 * named parts, the service keeps them and answers with a chosen status and body, and the reply
 * comes back through callbacks and the cloud object's keys. Replies arrive on later frames, so
 * tests step until a request or callback is seen before checking what was sent, stored or logged.
 * Configure's address rules and the analytics check, which reports from a worker thread, are
 * covered as well.
 */
#include "ServiceFixture.h"
#include "services/AnalyticsApp.h"
#include "services/AnalyticsSdkLayer.h"

#include <atomic>
#include <fstream>

using testing_support::RecordingPlayerService;
using Part = RecordingPlayerService::Part;

namespace {

class PlayerApiTest : public testing_support::ServiceTest {};

TEST_F(PlayerApiTest, RegisterPostsRealmAndDeviceToTheOperationPathWithAFinalSlash) {
    Register();
    auto sent = service.Requests("register");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/player/register/");
    // The comparison is on the whole list, so an extra part or a changed order fails too. The
    // realm goes first and neither part has a content type.
    EXPECT_EQ(sent[0].parts, (std::vector<Part>{{"realm", "", "bubblefin_reefdash"},
                                                {"device_id", "", kDeviceId}}));
    EXPECT_EQ(cloud().PrivateKey, RecordingPlayerService::kPrivateKey);
    EXPECT_EQ(cloud().PlayerId, RecordingPlayerService::kPlayer);
    EXPECT_TRUE(
        log.Contains(std::string("####> Register Player.") + RecordingPlayerService::kPlayer));
}

// Only the two parts of a read carry the content type; a write's parts keep curl's default.
TEST_F(PlayerApiTest, MetaRequestsSendTheirFieldsInOrder) {
    const std::string type(LoginManager::CONTENT_TYPE);
    // A write is signed with the private key and a read with the public one. The short key gains a
    // prefix on the way out, so userinfo is sent as reefdash/userinfo. The null callbacks show
    // that a request goes out even when nobody waits for the reply.
    struct Case {
        std::string operation;
        std::function<void()> send;
        std::vector<Part> parts;
    } cases[] = {
        {"set_meta",
         [] { login().SetPlayerMeta("userinfo", "priv-k", R"({"BestScore":1.0})", nullptr); },
         {{"private_key", "", "priv-k"},
          {"key", "", "reefdash/userinfo"},
          {"value", "", R"({"BestScore":1.0})"}}},
        {"get_meta",
         [] { login().GetPlayerMeta("int_data", "pub-k", nullptr); },
         {{"public_key", type, "pub-k"}, {"key", type, "reefdash/int_data"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        c.send();
        // Each operation is used by one case only, so waiting for exactly one request is enough.
        ASSERT_TRUE(StepUntil([&] { return service.Requests(c.operation).size() == 1; }));
        auto sent = service.Requests(c.operation)[0];
        EXPECT_EQ(sent.path, "/player/" + c.operation + "/");
        EXPECT_EQ(sent.parts, c.parts);
    }
}

TEST_F(PlayerApiTest, EmptyKeysReportAtOnceAndSendNothing) {
    struct Case {
        const char* name;
        std::function<void(LoginManager::ResultCallback)> send;
    } cases[] = {
        {"write", [](auto done) { login().SetPlayerMeta("userinfo", "", "{}", done); }},
        {"read", [](auto done) { login().GetPlayerMeta("userinfo", "", done); }},
        {"register",
         [](auto done) {
             // This override stays in force for the rest of the test, so the case that needs it
             // comes last.
             eng::Device::SetUniqueIdentifierOverride("");
             login().RegisterToPlayerAPI(done);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The optional tells a callback that delivered empty text from one that was not called.
        std::optional<std::string> reply;
        c.send([&reply](const std::string& r) { reply = r; });
        ASSERT_TRUE(reply.has_value()) << "reported inside the call";
        EXPECT_EQ(*reply, "");
    }
    // A request sent late would still be caught, since the check comes only after further frames.
    StepAWhile();
    EXPECT_TRUE(service.Requests().empty());
}

// Callers get the same empty text for an HTTP error and for a refused connection; the difference
// is visible only in the log.
TEST_F(PlayerApiTest, FailedRequestsReportTheEmptyTextNotTheErrorBody) {
    service.Answer("get_meta", 500, R"({"success": false, "error": "database"})");
    std::optional<std::string> reply;
    login().GetPlayerMeta("userinfo", "pub-k", [&reply](const std::string& r) { reply = r; });
    ASSERT_TRUE(StepUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, "");
    EXPECT_EQ(log.Count("PlayerAPI Failed.player/get_meta / HTTP 500", eng::Log::Level::Error), 1);

    LoginManager::Settings closed;
    closed.PLAYER_API_URL = "http://127.0.0.1:1"; // nothing listens there
    ASSERT_TRUE(LoginManager::Configure(closed));
    reply.reset();
    login().SetPlayerMeta("userinfo", "priv-k", "{}",
                          [&reply](const std::string& r) { reply = r; });
    ASSERT_TRUE(StepUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, "");
    // The pattern stops after the slash, so the wording of the connection error is left open.
    EXPECT_EQ(log.Count("PlayerAPI Failed.player/set_meta / ", eng::Log::Level::Error), 1);
}

// Every reply completes the login at once, and only an account with keys says so. A reply
// that is no account (a portal's page, bad JSON, missing keys) used to complete nothing, so
// the start-up waited its full time-out for a failure that was known at once.
TEST_F(PlayerApiTest, RegistrationCompletesAsTheReplyAllows) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<bool> completed; // nothing: no completion at all
    } cases[] = {
        {"account", 200, R"({"public_key":"p1","private_key":"q1","name":"n1"})", true},
        {"http error", 500, R"({"public_key":"p1","private_key":"q1","name":"n1"})", false},
        {"empty body", 200, "", false},
        {"no public key", 200, R"({"private_key":"q1","name":"n1"})", false},
        {"name not text", 200, R"({"public_key":"p1","private_key":"q1","name":7})", false},
        {"not json", 200, "<html>welcome</html>", false},
        {"array", 200, R"(["p1","q1","n1"])", false},
    };
    login();
    // The cases begin only once no save to the server is pending.
    ASSERT_TRUE(StepUntil([] { return !data()._reqSaveToServer; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the keys accepted in the first case would still be there when the failing
        // cases expect empty ones.
        cloud().PublicKey = cloud().PrivateKey = cloud().PlayerId = "";
        service.Answer("register", c.status, c.body);
        std::optional<bool> completed;
        login().OnLoginCompleted = [&completed](bool ok) { completed = ok; };
        // The service keeps earlier requests, so a new one shows as a count above this value.
        size_t before = service.Requests("register").size();
        login().Login();
        ASSERT_TRUE(StepUntil([&] { return service.Requests("register").size() > before; }));
        // The wait above ends when the service has the request; these frames let its reply be
        // handled.
        StepAWhile();
        EXPECT_EQ(completed, c.completed);
        // Keys are stored only from a complete account. In the "http error" case the body is a
        // valid account, yet status 500 keeps p1 and q1 out.
        EXPECT_EQ(cloud().PublicKey, c.completed == true ? "p1" : "");
        EXPECT_EQ(cloud().PrivateKey, c.completed == true ? "q1" : "");
        if (!c.completed) {
            EXPECT_TRUE(log.Contains("####> Register Player failed"));
        }
    }
}

TEST_F(PlayerApiTest, NoAccountKeyOrDeviceIdentifierReachesTheLog) {
    SignUp();
    // Makes the writes fail, so the error lines are searched for secrets along with the ordinary
    // ones.
    service.Answer("set_meta", 500, "{}");
    data().Set(UserDataManager::UserDataType::BestScore, 321, true);
    PlayerprefSaveKeys::SetInt("opt.level", 2);
    PlayerprefSaveKeys::Save();
    bool read = false;
    cloud().ReadSavedGame([&read](auto, bool) { read = true; });
    // Waits for the read and at least two writes, so that the log covers both directions before it
    // is searched.
    ASSERT_TRUE(StepUntil([&] { return read && service.Requests("set_meta").size() >= 2; }));
    StepAWhile();
    // An empty log would let the search below pass without checking anything.
    ASSERT_FALSE(log.Lines().empty());
    for (const auto& line : log.Lines()) {
        for (const char* secret :
             {kDeviceId, RecordingPlayerService::kPublicKey, RecordingPlayerService::kPrivateKey}) {
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
        }
    }
}

TEST_F(PlayerApiTest, OnlyHttpAddressesWithAHostAreAccepted) {
    struct Case {
        const char* address;
        bool accepted;
    } cases[] = {
        {"https://players.example", true},
        {"HTTP://127.0.0.1:8484", true},
        {"http://[::1]:8484", true},
        {"ftp://players.example", false},
        {"file:///etc/passwd", false},
        {"http://", false},
        {"http:///player", false},
        {"http://:8484", false},
        {"http://players example", false},
        {"players.example", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Puts a known address in place before each case, so a refused one can be seen to leave
        // the current settings untouched.
        ASSERT_TRUE(LoginManager::Configure({service.Url()}));
        LoginManager::Settings settings;
        settings.PLAYER_API_URL = c.address;
        EXPECT_EQ(LoginManager::Configure(settings), c.accepted);
        EXPECT_EQ(LoginManager::settings().PLAYER_API_URL,
                  c.accepted ? std::string(c.address) : service.Url());
    }
}

TEST_F(PlayerApiTest, ATrailingSlashInTheAddressDoesNotDoubleTheSlash) {
    LoginManager::Settings settings;
    // The base now ends in a slash and the operation path begins with one, yet the service must
    // see a single slash before "player".
    settings.PLAYER_API_URL = service.Url() + "/";
    ASSERT_TRUE(LoginManager::Configure(settings));
    login().GetPlayerMeta("userinfo", "pub-k", nullptr);
    ASSERT_TRUE(StepUntil([&] { return !service.Requests().empty(); }));
    EXPECT_EQ(service.Requests()[0].path, "/player/get_meta/");
}

// The check completes on the layer's worker thread; the failure line is written on the main
// thread, since the log is not thread-safe.
TEST_F(PlayerApiTest, AnalyticsReadinessStoresTheAppAndReports) {
    struct Case {
        const char* name;
        bool writable;
    } cases[] = {{"writable data folder", true}, {"data folder is a file", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops the layer left by the previous case, so that the next one starts against its own
        // folder.
        AnalyticsSdkLayer::Shutdown();
        // The second case puts a plain file at this path, so the layer is given a data folder that
        // cannot be used as one.
        auto folder = dataDir / c.name;
        if (c.writable)
            std::filesystem::create_directories(folder);
        else
            std::ofstream(folder) << "not a folder";
        eng::Device::SetDataDirectory(folder);
        // Clears the pointer of the previous case, so a value found later was stored by this
        // check.
        login().AnalyticsApp.store(nullptr);
        // Both are atomic because the handler can run on the worker thread while the test polls.
        // The handler sets ok before it raises reports, so once the count is above zero the result
        // is ready to read.
        std::atomic<int> reports = 0;
        std::atomic<bool> ok = false;
        login().OnAnalyticsInit = [&](bool result) {
            ok = result;
            ++reports;
        };
        log.Clear();
        login().InitAnalytics();
        ASSERT_TRUE(StepUntil([&] { return reports > 0; }));
        // The report can arrive before the main thread has written the failure line, so two more
        // frames are stepped before the log is counted. They would also expose a second report.
        Step(2);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(ok, c.writable);
        EXPECT_EQ(login().AnalyticsApp.load() != nullptr, c.writable);
        EXPECT_EQ(log.Count("Could not resolve all analytics dependencies: UnavailableOther",
                            eng::Log::Level::Error),
                  c.writable ? 0 : 1);
    }
    // The handler can be called from the worker thread and refers to counters of a finished loop
    // pass, so the layer is shut down first and the handler replaced after it.
    AnalyticsSdkLayer::Shutdown();
    login().OnAnalyticsInit = [](bool) {};
}

} // namespace
