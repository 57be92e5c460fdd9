// Who may call the service and how often: browser origins, the registration rate per address,
// and the operator's pages.
#include "server/RateLimit.h"
#include "server/tests/support/RunningService.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <regex>

namespace player_service {
namespace {

using namespace std::chrono_literals;

// A service with `config` over a SQLite file of its own.
class ServiceOnLoopback {
public:
    // The comma expression writes the store path into the by-value config before that config is
    // handed to running_. It replaces any store the caller had set, and it reads dir_, which must
    // therefore exist already.
    explicit ServiceOnLoopback(ServiceConfig config)
        : running_((config.store = (dir_.path() / "players.sqlite").string(), config)) {}
    int port() const { return running_.port(); }

private:
    // Declared before running_ because members are built in this order and destroyed in reverse:
    // the directory is there before the service opens its file and outlives the service.
    testing_support::TempDir dir_{"reefdash-service-access"};
    player_service_testing::RunningService running_;
};

// The four strings of an item are name, content, file name and content type. The last two stay
// empty, which makes these plain form fields.
httplib::MultipartFormDataItems RegisterForm(const std::string& device) {
    return {{"realm", "r", "", ""}, {"device_id", device, "", ""}};
}

TEST(RateLimiterTest, EachAddressHasItsBurstThenItsRate) {
    // One token a second, a burst of two, and room for 1024 addresses.
    RateLimiter limiter({1, 2, 1024});
    // The time is an argument of Take, so the steps cover a minute without sleeping.
    const auto t0 = RateLimiter::Clock::time_point{} + 1h;
    struct Step {
        std::chrono::milliseconds at;
        const char* address;
        int wait;
    };
    // The steps share one limiter, so their order matters. At 500ms the first address has half a
    // token and the half second still missing is reported as 1. At 1000ms the token is whole,
    // which also shows that the refused calls cost nothing. By 60000ms 59 more seconds have
    // passed, yet just two calls succeed. The first two IPv6 addresses spend the burst of their
    // shared /64, so the third, in the same /64, must wait.
    const Step steps[] = {
        {0ms, "10.0.0.1", 0},        {0ms, "10.0.0.1", 0},
        {0ms, "10.0.0.1", 1},                                  // the burst is spent
        {0ms, "10.0.0.2", 0},                                  // another address has its own bucket
        {500ms, "10.0.0.1", 1},      {1000ms, "10.0.0.1", 0},  // one token a second
        {1000ms, "10.0.0.1", 1},     {60000ms, "10.0.0.1", 0}, // refilled, but never past the burst
        {60000ms, "10.0.0.1", 0},    {60000ms, "10.0.0.1", 1},
        {0ms, "2001:db8:0:1::1", 0}, // one /64 is one client
        {0ms, "2001:db8:0:1::2", 0}, {0ms, "2001:db8:0:1:ffff::3", 1},
        {0ms, "2001:db8:0:2::1", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.address) + " at " + std::to_string(step.at.count()));
        EXPECT_EQ(limiter.Take(step.address, t0 + step.at), step.wait);
    }
}

TEST(RateLimiterTest, NoLimitWhenTheRateIsZero) {
    // All calls carry the same instant and the burst is 1, so refilling cannot explain a hundred
    // successes: a zero rate has to switch the limit off.
    RateLimiter limiter({0, 1, 16});
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(limiter.Take("10.0.0.1", RateLimiter::Clock::time_point{}), 0);
}

TEST(RateLimiterTest, MemoryStaysBoundedUnderManyAddressesAndABusyOneStaysLimited) {
    RateLimiter limiter({1, 3, 256});
    const auto now = RateLimiter::Clock::time_point{} + 1h;
    // Spends the whole burst of the busy address. ASSERT is used since the checks below mean
    // nothing unless its bucket is empty.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(limiter.Take("192.0.2.1", now), 0);
    for (int i = 0; i < 20000; ++i) {
        // Spreads i over three octets so that no address repeats: 300 gives 10.0.1.44.
        limiter.Take("10." + std::to_string(i >> 16) + "." + std::to_string((i >> 8) & 255) + "." +
                         std::to_string(i & 255),
                     now);
        // New addresses make room by pushing out the least spent buckets, never the busy one.
        if (i % 100 == 0) {
            // The time never advances, so nothing refills. If this bucket had been pushed out, the
            // address would start again with a full burst and Take would return 0.
            EXPECT_GT(limiter.Take("192.0.2.1", now), 0) << i;
        }
    }
    EXPECT_LE(limiter.Tracked(), 256u);
}

TEST(ServiceAccessTest, RegistrationPastTheBurstIsRefusedWith429AndRetryAfter) {
    ServiceConfig config;
    // Half a token a second after a burst of three. The client connects from loopback each time,
    // so its requests share one bucket.
    config.register_rate = {0.5, 3, 1024};
    ServiceOnLoopback service(config);
    httplib::Client client("127.0.0.1", service.port());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(client.Post("/player/register/", RegisterForm("d" + std::to_string(i)))->status,
                  200);
    auto refused = client.Post("/player/register/", RegisterForm("d3"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    // An empty bucket needs 1 / 0.5 = 2 seconds for a token. The moment already gone since the
    // burst does not change the answer, as 1.9 seconds is rounded up to 2.
    EXPECT_EQ(refused->get_header_value("Retry-After"), "2");
    // Only registration is limited: the other operations go on.
    auto read = client.Post(
        "/player/get_meta/",
        httplib::MultipartFormDataItems{{"public_key", "00", "", ""}, {"key", "k", "", ""}});
    ASSERT_TRUE(read);
    // 403 is the refusal of an unknown key, so the request got past the limiter, which would have
    // answered 429.
    EXPECT_EQ(read->status, 403);
}

TEST(ServiceAccessTest, AllowedOriginsGetCorsHeadersAndPreflightsOthersDoNot) {
    ServiceConfig config;
    config.cors_origins = {"https://play.example.org", "http://localhost:8080"};
    ServiceOnLoopback service(config);
    httplib::Client client("127.0.0.1", service.port());
    struct Case {
        const char* what;
        std::string method;
        std::string origin;
        int status;
        std::string allow_origin;
        std::string allow_methods;
    };
    // A foreign origin does not stop a post: it still gets 200, just without the header that lets
    // a browser page read the answer. The origin ending in .evil begins with an allowed one, so
    // matching by prefix would wrongly accept it.
    const Case cases[] = {
        {"a preflight from an allowed origin", "OPTIONS", "https://play.example.org", 204,
         "https://play.example.org", "POST"},
        {"a preflight from another origin", "OPTIONS", "https://evil.example", 405, "", ""},
        {"a preflight with no origin", "OPTIONS", "", 405, "", ""},
        {"a post from an allowed origin", "POST", "http://localhost:8080", 200,
         "http://localhost:8080", ""},
        {"a post from another origin", "POST", "https://play.example.org.evil", 200, "", ""},
        {"a post with no origin, as the game sends", "POST", "", 200, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        httplib::Headers headers;
        // An empty origin means that the header is left out, not sent with an empty value.
        if (!c.origin.empty()) headers.emplace("Origin", c.origin);
        auto send = [&] {
            if (c.method == "POST")
                return client.Post("/player/register/", headers, RegisterForm("device"));
            headers.emplace("Access-Control-Request-Method", "POST");
            headers.emplace("Access-Control-Request-Headers", "content-type");
            httplib::Request request;
            request.method = "OPTIONS";
            request.path = "/player/register/";
            request.headers = headers;
            return client.send(request);
        };
        auto result = send();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // get_header_value returns an empty string for a header that is absent, so the empty
        // expectations in the table mean that no such header was sent.
        EXPECT_EQ(result->get_header_value("Access-Control-Allow-Origin"), c.allow_origin);
        EXPECT_EQ(result->get_header_value("Access-Control-Allow-Methods"), c.allow_methods);
        // Expected on refused and origin-less answers too: a cache that stored one of them without
        // it could serve it to an allowed origin.
        EXPECT_EQ(result->get_header_value("Vary"), "Origin");
    }
}

TEST(ServiceAccessTest, WithoutOriginsNoCorsHeaderIsSent) {
    ServiceOnLoopback service({});
    httplib::Client client("127.0.0.1", service.port());
    auto result = client.Post("/player/register/", {{"Origin", "https://play.example.org"}},
                              RegisterForm("d"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin"));
    // With no origins configured the answer does not depend on Origin, so caches need not tell
    // requests apart by it.
    EXPECT_FALSE(result->has_header("Vary"));
}

TEST(ServiceAccessTest, HealthReadinessAndMetricsAnswerTheOperator) {
    ServiceOnLoopback service({});
    httplib::Client client("127.0.0.1", service.port());
    auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    auto ready = client.Get("/readyz");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200);
    // A known path with the wrong method gives 405, not 404. It is counted under its own status,
    // so the healthz line with status 200 below stays at 1.
    EXPECT_EQ(client.Post("/healthz", "", "text/plain")->status, 405);

    // These requests feed the counters checked below: one registration accepted, one refused for
    // its empty device id, and one path that no route serves.
    ASSERT_EQ(client.Post("/player/register/", RegisterForm("d"))->status, 200);
    ASSERT_EQ(client.Post("/player/register/", RegisterForm(""))->status, 400);
    client.Get("/nowhere");
    auto metrics = client.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);
    EXPECT_EQ(metrics->get_header_value("Content-Type"), "text/plain; version=0.0.4");
    const std::string& text = metrics->body;
    // The lines are regular expressions, hence the escaped braces and plus sign. The +Inf bucket
    // takes in every duration, so it must equal the count: 2, for the accepted and the refused
    // registration.
    for (const char* line : {
             R"(player_service_requests_total\{route="register",status="200"\} 1)",
             R"(player_service_requests_total\{route="register",status="400"\} 1)",
             R"(player_service_requests_total\{route="unknown",status="404"\} 1)",
             R"(player_service_requests_total\{route="healthz",status="200"\} 1)",
             R"(player_service_request_duration_seconds_bucket\{route="register",le="\+Inf"\} 2)",
             R"(player_service_request_duration_seconds_count\{route="register"\} 2)",
             R"(player_service_store_errors_total 0)",
             R"(player_service_requests_in_flight 1)", // this request itself
         }) {
        // Anchored to whole lines, so that an expected 1 does not match a counter standing at 10.
        EXPECT_TRUE(std::regex_search(text, std::regex("(^|\n)" + std::string(line) + "\n")))
            << line << "\n"
            << text;
    }
}

} // namespace
} // namespace player_service
