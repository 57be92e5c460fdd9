#include "engine/net/HttpClient.h"

#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "support/EngineFixture.h"

#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace eng;
using namespace std::chrono_literals;

namespace {

// A loopback server: "/echo/..." answers with the path and every part as
// "name|content type|value" lines in arrival order; "/status/<n>/" answers <n>; "/size/<n>/"
// sends <n> bytes; "/hang/" answers only once released.
class TestServer {
public:
    TestServer() {
        _server.Post(R"(/echo/.*)", [](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& read) {
            std::string out = req.path + "\n";
            read(
                [&](const httplib::MultipartFormData& part) {
                    out += part.name + "|" + part.content_type + "|";
                    return true;
                },
                [&](const char* data, size_t n) {
                    out.append(data, n);
                    return true;
                });
            res.set_content(out, "text/plain");
        });
        _server.Post(R"(/status/(\d+)/)", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("failure page", "text/plain");
        });
        _server.Post(R"(/size/(\d+)/)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
        });
        _server.Post("/hang/", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(_mutex);
            _released.wait_for(lock, 10s, [this] { return _release; });
            res.set_content("late", "text/plain");
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~TestServer() {
        ReleaseHanging();
        _server.stop();
        _thread.join();
    }
    void ReleaseHanging() {
        {
            std::lock_guard lock(_mutex);
            _release = true;
        }
        _released.notify_all();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _released;
    bool _release = false;
};

class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() { Http::SetTimeouts(2s, 5s); }
    ~HttpClientTest() override {
        Http::Shutdown();
        Http::SetTimeouts(Http::kDefaultConnectTimeout, Http::kDefaultTotalTimeout);
    }
    // Polls as a frame loop would, with a generous safety limit.
    static void Await(const HttpRequest& r) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!r.done() && std::chrono::steady_clock::now() < deadline) {
            Http::Poll();
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(r.done());
    }
    TestServer server;
};

} // namespace

TEST_F(HttpClientTest, SendsTextPartsInOrderToTheAddressAsGiven) {
    auto r = Http::PostMultipart(server.Url("/echo/player/get_meta/"),
                                 {{"public_key", "pk-1", "text/plain; charset=utf-8"},
                                  {"key", "reef/userinfo", ""},
                                  {"value", "{\"a\": \"\xea\xb0\x80\"}\n2", ""}});
    Await(*r);
    EXPECT_TRUE(r->ok()) << r->error();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->body(), "/echo/player/get_meta/\n"
                         "public_key|text/plain; charset=utf-8|pk-1"
                         "key||reef/userinfo"
                         "value||{\"a\": \"\xea\xb0\x80\"}\n2");
}

TEST_F(HttpClientTest, ErrorStatusesFailWithTheStatusAsErrorText) {
    for (long status : {400L, 404L, 500L, 503L}) {
        auto r = Http::PostMultipart(server.Url("/status/" + std::to_string(status) + "/"),
                                     {{"k", "v", ""}});
        Await(*r);
        EXPECT_FALSE(r->ok()) << status;
        EXPECT_EQ(r->status(), status);
        EXPECT_EQ(r->error(), "HTTP " + std::to_string(status));
    }
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithCurlsText) {
    auto r = Http::PostMultipart("http://127.0.0.1:1/player/register/", {{"realm", "r", ""}});
    Await(*r);
    EXPECT_FALSE(r->ok());
    EXPECT_EQ(r->status(), 0);
    EXPECT_FALSE(r->error().empty());
}

TEST_F(HttpClientTest, OtherSchemesFailBeforeAnyPoll) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                            "127.0.0.1/echo/", "", "httpx://127.0.0.1/"}) {
        auto r = Http::PostMultipart(url, {{"k", "v", ""}});
        EXPECT_TRUE(r->done()) << url;
        EXPECT_FALSE(r->ok()) << url;
        EXPECT_FALSE(r->error().empty()) << url;
    }
}

TEST_F(HttpClientTest, SchemeIsCaseInsensitive) {
    std::string url = server.Url("/echo/");
    url.replace(0, 4, "HTTP");
    auto r = Http::PostMultipart(url, {{"k", "v", ""}});
    Await(*r);
    EXPECT_TRUE(r->ok()) << r->error();
}

TEST_F(HttpClientTest, BodiesAboveTheLimitFail) {
    auto fits = Http::PostMultipart(
        server.Url("/size/" + std::to_string(Http::kMaxBodyBytes) + "/"), {{"k", "v", ""}});
    auto over = Http::PostMultipart(
        server.Url("/size/" + std::to_string(Http::kMaxBodyBytes + 1) + "/"), {{"k", "v", ""}});
    Await(*fits);
    Await(*over);
    EXPECT_TRUE(fits->ok()) << fits->error();
    EXPECT_EQ(fits->body().size(), Http::kMaxBodyBytes);
    EXPECT_FALSE(over->ok());
    EXPECT_NE(over->error().find("larger than"), std::string::npos) << over->error();
}

TEST_F(HttpClientTest, HangingServerFailsByTheTimeout) {
    Http::SetTimeouts(500ms, 500ms);
    auto started = std::chrono::steady_clock::now();
    auto r = Http::PostMultipart(server.Url("/hang/"), {{"k", "v", ""}});
    Await(*r);
    EXPECT_FALSE(r->ok());
    EXPECT_FALSE(r->error().empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(HttpClientTest, ShutdownFailsWhatIsInFlightAndLaterRequestsStillWork) {
    auto hanging = Http::PostMultipart(server.Url("/hang/"), {{"k", "v", ""}});
    Http::Poll();
    Http::Shutdown();
    EXPECT_TRUE(hanging->done());
    EXPECT_FALSE(hanging->ok());
    EXPECT_FALSE(hanging->error().empty());

    auto again = Http::PostMultipart(server.Url("/echo/"), {{"k", "v", ""}});
    Await(*again);
    EXPECT_TRUE(again->ok()) << again->error();
}

namespace {
struct Caller : Component {
    std::shared_ptr<HttpRequest> request;
    bool finished = false;
};

Routine Call(Caller* c, std::string url) {
    auto r = Http::PostMultipart(std::move(url), {{"realm", "reef", ""}});
    c->request = r;
    // Named first: GCC 12 destroys a temporary awaited aggregate's captures twice.
    WaitUntil replied{[r] { return r->done(); }};
    co_await std::move(replied);
    c->finished = true;
}

class HttpFrameTest : public testing_support::EngineTest {
protected:
    ~HttpFrameTest() override { Http::Shutdown(); }
    TestServer server;
};
} // namespace

TEST_F(HttpFrameTest, FramesRunWhileTheReplyIsOutAndTheRoutineResumesOnIt) {
    auto* caller = SceneObject::Create("caller")->AddComponent<Caller>();
    caller->StartRoutine(Call(caller, server.Url("/hang/")));
    Step(5);
    EXPECT_FALSE(caller->finished);
    server.ReleaseHanging();
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!caller->finished && std::chrono::steady_clock::now() < deadline) {
        Step();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(caller->finished);
    EXPECT_TRUE(caller->request->ok()) << caller->request->error();
    EXPECT_EQ(caller->request->body(), "late");
}
