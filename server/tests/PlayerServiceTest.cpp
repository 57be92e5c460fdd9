/*
 * Drives a running PlayerService over HTTP and checks its replies, what it stores and what it
 * logs. The fixture binds the service, runs it on a thread of its own and collects its log lines;
 * the tests post multipart forms to it through small helpers. A typical path is to register a
 * device, write with the private key it gives and read back with the public one. The store's
 * location belongs to the fixture rather than to the service, so a test can stop the service,
 * start a new one and find the same data. One further test, outside the fixture, builds a service
 * on an unusable file.
 */
#include "server/PlayerService.h"

#include "server/tests/support/StoreUnderTest.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>
#include <unistd.h>

namespace player_service {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The reply to a registration. The private key is what set_meta accepts and the public key is what
// get_meta accepts; neither works in the other's place.
struct Account {
    std::string public_key;
    std::string private_key;
    std::string name;
};

// One service on a free loopback port, over a store of each kind that outlives restarts.
class PlayerServiceTest : public ::testing::TestWithParam<player_service_testing::StoreKind> {
protected:
    // The process id keeps test runs at the same time apart. The name of a parameterised test
    // contains a slash, so the path is nested and needs create_directories.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("player-service-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        Start();
    }
    void TearDown() override {
        StopService();
        std::filesystem::remove_all(dir_);
    }

    // Bind runs before the thread starts, so port_ holds the port the system chose for port 0
    // before a test sends anything. A restart may get another port, which is why clients are made
    // from port_ on every call.
    void Start() {
        ServiceConfig config;
        config.port = 0;
        config.store = where_.location();
        // The service may log from its own threads while a test reads the lines, hence the lock.
        // Lines pile up across restarts, as nothing clears them.
        config.log = [this](const std::string& line) {
            std::lock_guard lock(log_mutex_);
            log_.push_back(line);
        };
        service_ = std::make_unique<PlayerService>(config);
        port_ = service_->Bind();
        ASSERT_GT(port_, 0);
        runner_ = std::thread([this] { service_->Run(); });
    }
    // Stop makes Run return, the join waits for that, and only then may the service be destroyed,
    // since the runner thread still uses it. With no service the call does nothing, so it can be
    // repeated.
    void StopService() {
        if (!service_) return;
        service_->Stop();
        runner_.join();
        service_.reset();
    }
    void Restart() {
        StopService();
        Start();
    }

    // Each call makes its own client, so several threads may post at once. Fields is a list of
    // pairs rather than a map so that a test can send the same name twice. The empty file name and
    // content type make each item a plain form field.
    httplib::Result Post(const std::string& path, const Fields& fields) {
        httplib::MultipartFormDataItems items;
        for (const auto& [name, value] : fields)
            items.push_back({name, value, "", ""});
        return Client().Post(path.c_str(), items);
    }
    // A reply that lacks one of the three members makes at() throw, which fails the calling test.
    Account Register(const std::string& device, const std::string& realm = "reef_dash") {
        auto result = Post("/player/register/", {{"realm", realm}, {"device_id", device}});
        EXPECT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        auto body = nlohmann::json::parse(result->body);
        return {body.at("public_key"), body.at("private_key"), body.at("name")};
    }
    httplib::Result SetMeta(const std::string& private_key, const std::string& key,
                            const std::string& value) {
        return Post("/player/set_meta/",
                    {{"private_key", private_key}, {"key", key}, {"value", value}});
    }
    // The reply body is the stored value itself, not JSON around it. A key that was never written
    // also gives status 200, with an empty body.
    std::string GetMeta(const Account& account, const std::string& key) {
        auto result = Post("/player/get_meta/", {{"public_key", account.public_key}, {"key", key}});
        EXPECT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        return result ? result->body : "";
    }
    httplib::Client Client() const { return httplib::Client("127.0.0.1", port_); }
    // Returns a copy made under the lock, so the caller can walk through it while the service goes
    // on logging.
    std::vector<std::string> LogLines() {
        std::lock_guard lock(log_mutex_);
        return log_;
    }

    std::filesystem::path dir_;
    player_service_testing::StoreUnderTest where_{GetParam()}; // outlives restarts
    std::unique_ptr<PlayerService> service_;
    std::thread runner_;
    int port_ = 0;
    // TearDown must have stopped the service before the members go: this mutex is destroyed ahead
    // of service_, whose log callback locks it, and destroying a joinable thread ends the program.
    std::mutex log_mutex_;
    std::vector<std::string> log_;
};

// Accepts lower-case digits only, and exactly the given length.
bool IsHex(const std::string& text, size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_P(PlayerServiceTest, RegisterGivesOneStablePlayerPerRealmAndDevice) {
    Account first = Register("device-a");
    EXPECT_TRUE(IsHex(first.public_key, 32));
    EXPECT_TRUE(IsHex(first.private_key, 32));
    EXPECT_NE(first.public_key, first.private_key);
    ASSERT_EQ(first.name.rfind("player-", 0), 0u);
    EXPECT_TRUE(IsHex(first.name.substr(7), 8));

    Account again = Register("device-a");
    EXPECT_EQ(again.public_key, first.public_key);
    EXPECT_EQ(again.private_key, first.private_key);
    EXPECT_EQ(again.name, first.name);

    // The identity is the pair of realm and device: changing either one alone must give a
    // different player.
    for (const Account& other : {Register("device-b"), Register("device-a", "other_realm")}) {
        EXPECT_NE(other.public_key, first.public_key);
        EXPECT_NE(other.private_key, first.private_key);
        EXPECT_NE(other.name, first.name);
    }
}

TEST_P(PlayerServiceTest, StoredValuesComeBackExactlyAndStayPerPlayer) {
    Account a = Register("device-a");
    Account b = Register("device-b");
    // Picked to expose any rewriting on the way: 42.0 would change if the JSON were parsed and
    // printed again, the name has multi-byte UTF-8, and the trailing line break and tab would be
    // lost to trimming.
    const std::string payload = "{\"BestScore\":42.0,\"name\":\"상어 🦈\"}\r\n\t";
    auto stored = SetMeta(a.private_key, "reefdash/userinfo", payload);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    EXPECT_EQ(nlohmann::json::parse(stored->body), nlohmann::json({{"success", true}}));

    EXPECT_EQ(GetMeta(a, "reefdash/userinfo"), payload);
    EXPECT_EQ(GetMeta(b, "reefdash/userinfo"), "");
    EXPECT_EQ(GetMeta(a, "reefdash/never_written"), "");

    ASSERT_EQ(SetMeta(a.private_key, "reefdash/userinfo", "{}")->status, 200);
    EXPECT_EQ(GetMeta(a, "reefdash/userinfo"), "{}");
}

TEST_P(PlayerServiceTest, OperationsAreAlsoFoundWithoutTheFinalSlash) {
    // An unknown operation would answer 404, so 200 shows that the shorter path reaches register.
    auto result = Post("/player/register", {{"realm", "r"}, {"device_id", "d"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

TEST_P(PlayerServiceTest, WrongKeysAreRefusedAndStoreNothing) {
    Account a = Register("device-a");
    Account b = Register("device-b");
    std::string near_miss = a.private_key;
    // Changes only the last digit, to 1 if it was 0 and to 0 otherwise, so the key keeps its
    // length and alphabet and only a full comparison can refuse it.
    near_miss.back() = near_miss.back() == '0' ? '1' : '0';
    for (const std::string& wrong :
         {a.public_key, b.private_key.substr(1), near_miss, std::string(), std::string("x")}) {
        SCOPED_TRACE(wrong);
        auto refused = SetMeta(wrong, "reefdash/userinfo", "stolen");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403);
        EXPECT_EQ(nlohmann::json::parse(refused->body).at("success"), false);
    }
    EXPECT_EQ(GetMeta(a, "reefdash/userinfo"), "");

    ASSERT_EQ(SetMeta(a.private_key, "k", "v")->status, 200);
    // Reading is guarded as well: the player's own private key is refused where the public key
    // belongs, as is a key of 16 digits.
    for (const std::string& wrong : {a.private_key, std::string("0123456789abcdef")}) {
        auto refused = Post("/player/get_meta/", {{"public_key", wrong}, {"key", "k"}});
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 403);
        EXPECT_EQ(refused->body.find("\"v\""), std::string::npos);
    }
}

TEST_P(PlayerServiceTest, MalformedOrOversizedRequestsAreRefusedAndStoreNothing) {
    Account a = Register("device-a");
    const std::string& key = a.private_key;
    struct Case {
        const char* what;
        std::string path;
        Fields fields;
        int status;
    };
    // Each case is meant to have a single fault, so its status points to that fault. The
    // field-count case has the three required fields plus six more, nine in all. The length cases
    // go one byte past 256 KiB for a value and past 256 bytes for a key; the last value is 1 MiB
    // by itself, so the body around it is larger still.
    const std::vector<Case> cases = {
        {"unknown operation", "/player/delete_all/", {{"private_key", key}}, 404},
        {"missing value", "/player/set_meta/", {{"private_key", key}, {"key", "k"}}, 400},
        {"missing realm", "/player/register/", {{"device_id", "d"}}, 400},
        {"empty device id", "/player/register/", {{"realm", "r"}, {"device_id", ""}}, 400},
        {"empty key",
         "/player/set_meta/",
         {{"private_key", key}, {"key", ""}, {"value", "v"}},
         400},
        {"field twice",
         "/player/set_meta/",
         {{"private_key", key}, {"key", "k"}, {"value", "v"}, {"value", "w"}},
         400},
        {"too many fields",
         "/player/set_meta/",
         {{"private_key", key},
          {"key", "k"},
          {"value", "v"},
          {"a", ""},
          {"b", ""},
          {"c", ""},
          {"d", ""},
          {"e", ""},
          {"f", ""}},
         400},
        {"value too long",
         "/player/set_meta/",
         {{"private_key", key}, {"key", "k"}, {"value", std::string((256 << 10) + 1, 'v')}},
         413},
        {"key too long",
         "/player/set_meta/",
         {{"private_key", key}, {"key", std::string(257, 'k')}, {"value", "v"}},
         413},
        {"body too large",
         "/player/set_meta/",
         {{"private_key", key}, {"key", "k"}, {"value", std::string(1 << 20, 'v')}},
         413},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = Post(c.path, c.fields);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        auto body = nlohmann::json::parse(result->body);
        EXPECT_EQ(body.at("success"), false);
        EXPECT_FALSE(body.at("error").get<std::string>().empty());
    }
    // The refused writes that carry a usable key all aim at "k", so one read shows that none of
    // them was stored.
    EXPECT_EQ(GetMeta(a, "k"), "");

    // The same fields would be valid as multipart, so only the encoding can be the cause, and the
    // error has to name the encoding that is expected.
    auto not_multipart = Client().Post("/player/set_meta/", "private_key=" + key + "&key=k&value=v",
                                       "application/x-www-form-urlencoded");
    ASSERT_TRUE(not_multipart);
    EXPECT_EQ(not_multipart->status, 400);
    EXPECT_NE(not_multipart->body.find("multipart/form-data"), std::string::npos);
    EXPECT_EQ(GetMeta(a, "k"), "");
}

TEST_P(PlayerServiceTest, OtherMethodsThanPostAreNotAllowed) {
    // The path is a known operation, so the method is what gets refused: 405 rather than 404, with
    // the Allow header that HTTP requires for it.
    auto get = Client().Get("/player/get_meta/");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    EXPECT_EQ(get->get_header_value("Allow"), "POST");
    auto put = Client().Put("/player/set_meta/", "x", "text/plain");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 405);
}

TEST_P(PlayerServiceTest, PlayersAndValuesSurviveARestart) {
    Account before = Register("device-a");
    ASSERT_EQ(SetMeta(before.private_key, "reefdash/int_data", "{\"a@b\":3}")->status, 200);
    Restart();
    // Registering again after the restart must return the stored player; new keys would cut the
    // device off from its earlier values.
    Account after = Register("device-a");
    EXPECT_EQ(after.public_key, before.public_key);
    EXPECT_EQ(after.private_key, before.private_key);
    EXPECT_EQ(GetMeta(after, "reefdash/int_data"), "{\"a@b\":3}");
}

TEST_P(PlayerServiceTest, StoppingWhileWritesAreInFlightLosesNoAcknowledgedWrite) {
    Account a = Register("device-a");
    constexpr int kWriters = 16;
    constexpr int kWritesEach = 40;
    // Each writer appends only to its own list, and the lists are read after the joins, so they
    // need no lock.
    std::vector<std::vector<int>> acknowledged(kWriters);
    std::vector<std::thread> writers;
    std::atomic<int> started = 0;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kWritesEach; ++i) {
                ++started;
                auto result =
                    SetMeta(a.private_key, "k" + std::to_string(w) + "-" + std::to_string(i),
                            "value " + std::to_string(i));
                if (result && result->status == 200) acknowledged[w].push_back(i);
            }
        });
    }
    // Waits for 64 of the 640 writes to start. A writer has at most one request open, so at least
    // 48 have finished by then and the stop falls among the rest.
    while (started < kWriters * 4)
        std::this_thread::yield();
    StopService();
    for (auto& writer : writers)
        writer.join();

    // The writers must be joined before this point, because Start sets port_, which their clients
    // read.
    Start();
    size_t count = 0;
    for (int w = 0; w < kWriters; ++w) {
        for (int i : acknowledged[w]) {
            EXPECT_EQ(GetMeta(a, "k" + std::to_string(w) + "-" + std::to_string(i)),
                      "value " + std::to_string(i));
            ++count;
        }
    }
    // Without an acknowledged write the loop above would have checked nothing.
    EXPECT_GT(count, 0u);
    EXPECT_LT(count, size_t{kWriters * kWritesEach}); // the stop came while writes went on
}

TEST_P(PlayerServiceTest, LogNamesOperationStatusAndPlayerButNoSecret) {
    const std::string device = "device-0f3c9a";
    Account a = Register(device);
    ASSERT_EQ(SetMeta(a.private_key, "k", "v")->status, 200);
    GetMeta(a, "k");
    SetMeta(a.public_key, "k", "v");
    // Puts the private key in the path itself, so a log line that echoed unknown paths would leak
    // it.
    Post("/player/nope/" + a.private_key, {{"key", "k"}});

    auto lines = LogLines();
    // Stops the test here if lines are missing, since the loop below indexes the first five, which
    // must be in the order of the requests.
    ASSERT_GE(lines.size(), 5u);
    // The lines carry their time and latency, so they are matched rather than compared.
    const std::string time = R"(time=\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )";
    const std::string latency = R"( ms=\d+\.\d{3})";
    const std::string player = " player=" + a.name;
    const std::vector<std::string> expected = {
        time + "route=register status=200" + latency + player,
        time + "route=set_meta status=200" + latency + player,
        time + "route=get_meta status=200" + latency + player,
        time + "route=set_meta status=403" + latency,
        time + "route=unknown status=404" + latency,
    };
    // regex_match must cover the whole line, so a player name added to a refused request fails as
    // surely as a missing field.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << lines[i];
    for (const std::string& line : lines) {
        for (const std::string& secret : {device, a.public_key, a.private_key})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// The constructor itself has to throw, before any Bind. The inner block closes the file, so its
// 8192 bytes are on disk when the service opens it, and the read afterwards shows that they were
// not overwritten.
TEST(PlayerServiceStartTest, AFileThatIsNoDatabaseIsReportedAndLeftAlone) {
    testing_support::TempDir dir("player-service-test");
    const std::string path = (dir / "notes.txt").string();
    const std::string text(8192, 'n');
    { std::ofstream(path) << text; }
    ServiceConfig config;
    config.store = path;
    EXPECT_THROW(PlayerService{config}, StoreError);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

// Runs every TEST_P above once for each kind of store, with the kind's name in the test name.
INSTANTIATE_TEST_SUITE_P(Stores, PlayerServiceTest, player_service_testing::kBothStores,
                         player_service_testing::StoreKindName);

} // namespace
} // namespace player_service
