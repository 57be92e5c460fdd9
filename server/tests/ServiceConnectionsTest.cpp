// The service's front as clients meet it over raw sockets: requests cut anywhere, pipelined,
// trickled, or with heads and bodies past the limits.
#include "server/PlayerService.h"
#include "server/tests/support/RawClient.h"
#include "server/tests/support/RunningService.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

namespace player_service {
namespace {

using player_service_testing::MultipartRequest;
using player_service_testing::RawClient;
using player_service_testing::RawReply;
using namespace std::chrono_literals;

// Two event threads only, so that a front holding a thread per slow client would show.
class ServiceConnectionsTest : public ::testing::Test {
protected:
    // Runs while the fixture is still being built, as the initializer of service_, so it may use
    // only members declared before that one, such as dir_.
    ServiceConfig Config() const {
        ServiceConfig config;
        config.store = (dir_.path() / "players.sqlite").string();
        config.threads = 2;
        // Short, because the slow-client test has to wait until this limit cuts its connections.
        config.connections.request_timeout_seconds = 2;
        config.connections.idle_timeout_seconds = 2;
        return config;
    }

    // Opens a new connection for each call, so a reply cannot be affected by what an earlier
    // request left behind.
    RawReply Exchange(const std::string& request) {
        RawClient client(port_);
        EXPECT_TRUE(client.Send(request));
        return client.Read();
    }
    // Parsing with exceptions turned off makes a malformed body a non-object, which gives an empty
    // name instead of a throw. Callers compare the name with a known one or with the empty string,
    // so a failure shows there too.
    std::string NameOf(const RawReply& reply) {
        EXPECT_EQ(reply.status, 200) << reply.body;
        auto body = nlohmann::json::parse(reply.body, nullptr, false);
        return body.is_object() ? body.value("name", "") : "";
    }

    // The order of these three members matters: the service needs the directory, and the port is
    // read from the running service.
    testing_support::TempDir dir_{"reefdash-service-connections"};
    player_service_testing::RunningService service_{Config()};
    const int port_ = service_.port();
};

// Cuts are offsets strictly inside the text: size 4 gives 1, 2 and 3, hence four pieces of one
// byte.
std::vector<size_t> EveryByte(size_t size) {
    std::vector<size_t> cuts;
    for (size_t at = 1; at < size; ++at)
        cuts.push_back(at);
    return cuts;
}

// Draws between 1 and 24 offsets from 1 to size - 1. The size must be at least 2, or the range
// would be empty. A fixed seed repeats the same cuts on the same standard library, so a failing
// seed can be run again.
std::vector<size_t> RandomCuts(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> at(1, size - 1);
    std::vector<size_t> cuts(std::uniform_int_distribution<size_t>(1, 24)(random));
    for (size_t& cut : cuts)
        cut = at(random);
    // Sorted first because unique drops only equal neighbours: 9, 4, 9 becomes 4, 9, 9 and then 4,
    // 9. There may thus be fewer cuts than were drawn.
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

TEST_F(ServiceConnectionsTest, ARequestCutAnywhereIsAnsweredAsAWhole) {
    const std::string request =
        MultipartRequest("/player/register/", {{"realm", "r"}, {"device_id", "device-a"}});
    // Registering a device again returns the same player, so the name from the uncut request is
    // the right answer for every cut one.
    const std::string name = NameOf(Exchange(request));
    // Offset of the first body byte, just past the blank line. A cut at body - 2 falls between the
    // two line ends that close the head.
    const size_t body = request.find("\r\n\r\n") + 4;
    struct Case {
        std::string what;
        std::vector<size_t> cuts;
    };
    std::vector<Case> cases = {
        {"one byte at a time", EveryByte(request.size())},
        {"3 bytes into the first boundary line", {body + 3}},
        {"7 bytes into the first boundary line", {body + 7}},
        {"inside the head", {20, body - 2}},
    };
    for (unsigned seed = 1; seed <= 8; ++seed)
        cases.push_back(
            {"random cuts, seed " + std::to_string(seed), RandomCuts(request.size(), seed)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(port_);
        ASSERT_TRUE(client.SendInPieces(request, c.cuts));
        EXPECT_EQ(NameOf(client.Read()), name);
    }
}

TEST_F(ServiceConnectionsTest, AValueSentInRandomPiecesIsStoredByteForByte) {
    const auto account = nlohmann::json::parse(
        Exchange(MultipartRequest("/player/register/", {{"realm", "r"}, {"device_id", "d"}})).body);
    // Starts of the boundary (never all of it: a part may not hold its form's boundary), which
    // a parser matching one piece at a time could take for the end of the value.
    const std::string value =
        "{\"a\":1}\r\n--reefdash-0c1\r\n-reefdash-0c1a\r\n--\r" + std::string(3000, 'x') + "\r\n-";
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        // A key for each seed, so that a value stored in an earlier round cannot pass for this
        // one.
        const std::string key = "reefdash/k" + std::to_string(seed);
        const std::string request = MultipartRequest(
            "/player/set_meta/",
            {{"private_key", account.at("private_key")}, {"key", key}, {"value", value}});
        RawClient client(port_);
        ASSERT_TRUE(client.SendInPieces(request, RandomCuts(request.size(), seed), 200us));
        EXPECT_EQ(client.Read().status, 200);
        const RawReply read = Exchange(MultipartRequest(
            "/player/get_meta/", {{"public_key", account.at("public_key")}, {"key", key}}));
        EXPECT_EQ(read.status, 200);
        EXPECT_EQ(read.body, value);
    }
}

TEST_F(ServiceConnectionsTest, PipelinedRequestsAreAnsweredInOrder) {
    const std::string first =
        MultipartRequest("/player/register/", {{"realm", "r"}, {"device_id", "device-a"}});
    const std::string second =
        MultipartRequest("/player/register/", {{"realm", "r"}, {"device_id", "device-b"}});
    const std::string refused =
        MultipartRequest("/player/get_meta/", {{"public_key", "0000"}, {"key", "k"}});
    RawClient client(port_);
    // All four requests leave in one send, before any reply is read. The refusal stands third to
    // show that a 403 neither closes the connection nor loses the request behind it.
    ASSERT_TRUE(client.Send(first + second + refused + first));
    const std::string a = NameOf(client.Read());
    const std::string b = NameOf(client.Read());
    EXPECT_EQ(client.Read().status, 403);
    EXPECT_EQ(NameOf(client.Read()), a);
    // Also rules out that both names are empty, which would make the comparison above pass for
    // nothing.
    EXPECT_NE(a, b);
}

TEST_F(ServiceConnectionsTest, SlowClientsDoNotHoldBackOthersAndAreCutAtTheRequestTimeout) {
    constexpr int kSlowClients = 300;
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < kSlowClients; ++i) {
        slow.push_back(std::make_unique<RawClient>(port_));
        ASSERT_TRUE(slow.back()->connected());
    }
    // Ends inside a header value, and the x bytes sent after it only lengthen that value. The
    // blank line never comes, so none of these requests is ever complete.
    const std::string head = "POST /player/register/ HTTP/1.1\r\nX-Padding: ";
    std::atomic<bool> trickling = true;
    // Until the join below, checks in this test must be EXPECT and not ASSERT: returning early
    // would destroy a thread that is still joinable, which terminates the process.
    std::thread trickle([&] {
        for (size_t at = 0; trickling; ++at) {
            // Each client gets a byte about every 100ms, far more often than the two-second idle
            // timeout, so it is the request timeout that has to cut it. The result of Send is
            // ignored, since sending fails once the service has closed the connection.
            for (auto& client : slow)
                client->Send(std::string(1, at < head.size() ? head[at] : 'x'));
            std::this_thread::sleep_for(100ms);
        }
    });
    // These run while the 300 slow connections are open. With two event threads, they could not be
    // answered if each slow client held one.
    for (int i = 0; i < 5; ++i) {
        const std::string device = "device-" + std::to_string(i);
        EXPECT_NE(NameOf(Exchange(MultipartRequest("/player/register/",
                                                   {{"realm", "r"}, {"device_id", device}}))),
                  "");
    }
    // Still sending, yet cut: trickling bytes does not stretch the time a request may take.
    EXPECT_TRUE(slow.front()->ClosedWithin(20s));
    EXPECT_TRUE(slow.back()->ClosedWithin(20s));
    trickling = false;
    trickle.join();
}

TEST_F(ServiceConnectionsTest, HeadsAndBodiesPastTheLimitsAreRefusedAndTheServiceGoesOn) {
    // Left without its closing blank line, which the table adds. With Host it carries 101 headers,
    // each of them tiny, so their number is what gets refused.
    std::string many_headers = "POST /player/register/ HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 100; ++i)
        many_headers += "X-" + std::to_string(i) + ": y\r\n";
    // Stops inside the first part, with no closing boundary. The Content-Length sent with it is
    // the true size, so the HTTP request is complete and only the form is broken.
    const std::string cut_form =
        "--cut-form\r\nContent-Disposition: form-data; name=\"realm\"\r\n\r\nr";
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    // The body announced as 100000000000 bytes is never sent, so the 413 has to come from the
    // header alone. That number also does not fit in 32 bits.
    const std::vector<Case> cases = {
        {"a header past the connection's memory",
         "POST /player/register/ HTTP/1.1\r\nX-Big: " + std::string(64 << 10, 'h') + "\r\n\r\n",
         431},
        {"more headers than allowed", many_headers + "\r\n", 431},
        {"a body announced far past the cap",
         "POST /player/set_meta/ HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=b\r\n"
         "Content-Length: 100000000000\r\n\r\n",
         413},
        {"a multipart type without a boundary",
         "POST /player/register/ HTTP/1.1\r\nContent-Type: multipart/form-data\r\n"
         "Content-Length: 4\r\n\r\nabcd",
         400},
        {"a form cut before its closing boundary",
         "POST /player/register/ HTTP/1.1\r\nContent-Type: multipart/form-data; "
         "boundary=cut-form\r\n"
         "Content-Length: " +
             std::to_string(cut_form.size()) + "\r\n\r\n" + cut_form,
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RawReply reply = Exchange(c.request);
        EXPECT_EQ(reply.status, c.status) << reply.body;
    }
    // A normal registration after all the refusals shows that none of them took the service down.
    EXPECT_NE(NameOf(Exchange(
                  MultipartRequest("/player/register/", {{"realm", "r"}, {"device_id", "d"}}))),
              "");
}

} // namespace
} // namespace player_service
