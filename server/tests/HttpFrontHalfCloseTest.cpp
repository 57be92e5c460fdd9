// The front with clients that end their sending side (shutdown(SHUT_WR)) after their request:
// a whole one still gets its answer, a cut one is closed at once rather than waited for.
#include "server/HttpFront.h"
#include "server/tests/support/RawClient.h"

#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace player_service {
namespace {

using player_service_testing::MultipartRequest;
using player_service_testing::RawClient;
using namespace std::chrono_literals;

// Time-outs far past the test's patience, so that only the end of the client's stream can
// close a connection in time.
FrontConfig Config(unsigned workers) {
    FrontConfig config;
    config.port = 0;
    config.threads = 1;
    config.workers = workers;
    config.limits.idle_timeout_seconds = 120;
    config.limits.request_timeout_seconds = 120;
    return config;
}

class Front {
public:
    Front(FrontConfig config, HttpFront::Handler handler)
        : front_(std::move(config), std::move(handler)) {
        std::string error;
        port_ = front_.Start(error);
        EXPECT_GT(port_, 0) << error;
    }
    int port() const { return port_; }

private:
    HttpFront front_;
    int port_ = -1;
};

// Handlers run on the one event thread. The cut connection is accepted first (accepting is in
// order, so an answered probe after it shows that), then the rest of its request and the end of
// its stream both arrive while a handler holds the thread: one wake for both, and the read that
// takes the last bytes is the only one the library makes.
TEST(HttpFrontHalfCloseTest, ACutRequestFromAClientThatStoppedSendingIsClosed) {
    const std::string whole = MultipartRequest("/hold", {{"a", "b"}});
    const size_t body = whole.find("\r\n\r\n") + 4;
    struct Case {
        std::string what;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {"a body shorter than its Content-Length", whole.substr(0, body + 5)},
        {"a head without its end", whole.substr(0, body - 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::promise<void> handling, release;
        std::shared_future<void> released = release.get_future().share();
        Front front(Config(0), [&handling, released](const HttpRequest& request) {
            if (request.path == "/hold") {
                handling.set_value();
                released.wait();
            }
            return HttpReply{200, "{}", "application/json", {}};
        });
        RawClient cut(front.port());
        RawClient probe(front.port());
        ASSERT_TRUE(probe.Send(MultipartRequest("/probe", {{"a", "b"}})));
        ASSERT_EQ(probe.Read().status, 200);
        RawClient holder(front.port());
        ASSERT_TRUE(holder.Send(whole));
        handling.get_future().wait();
        ASSERT_TRUE(cut.Send(c.sent));
        cut.EndSending();
        release.set_value();
        EXPECT_EQ(holder.Read().status, 200);
        EXPECT_TRUE(cut.ClosedWithin(20s)) << "the front waits for bytes that cannot come";
    }
}

// The check for an ended stream must spare a request that is whole: its client waits for the
// answer, however long the handler takes.
TEST(HttpFrontHalfCloseTest, AWholeRequestFromAClientThatStoppedSendingIsAnswered) {
    std::promise<void> handling, release;
    std::shared_future<void> released = release.get_future().share();
    Front front(Config(2), [&handling, released](const HttpRequest&) {
        handling.set_value();
        released.wait();
        return HttpReply{200, "{}", "application/json", {}};
    });
    RawClient client(front.port());
    ASSERT_TRUE(client.Send(MultipartRequest("/slow", {{"a", "b"}})));
    client.EndSending();
    handling.get_future().wait();
    std::this_thread::sleep_for(1s); // several passes of the thread that drops connections
    release.set_value();
    EXPECT_EQ(client.Read().status, 200);
}

} // namespace
} // namespace player_service
