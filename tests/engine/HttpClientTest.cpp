/*
 * Tests two HTTP clients against a real server on the loopback address: Http, whose requests
 * normally finish inside Poll, and HttpSession, whose Post returns the finished response to the
 * calling thread. TestServer answers from threads of its own, so the state it shares with a test
 * is guarded by a mutex. A request sent through Http is polled by Await, by a loop or by engine
 * frames before its result is read. Shared case tables hold both clients to the same answers and
 * errors.
 */
#include "engine/net/HttpClient.h"

#include "engine/net/HttpSession.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "support/EngineFixture.h"

#include <atomic>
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
// "name|content type|value" lines in arrival order; "/body/" with "content type|body";
// "/port/" with the client's port (the same one for a kept connection); "/status/<n>/" answers
// <n>; "/size/<n>/" sends <n> bytes; "/hang/" answers only once released.
class TestServer {
public:
    // Registers the handlers before the listening thread starts and returns only once the server
    // is running, so a test can post to it at once.
    TestServer() {
        _server.Post(R"(/echo/.*)", [](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& read) {
            std::string out = req.path + "\n";
            // The first callback opens a part and the second appends its data, which may come in
            // several pieces. Nothing separates one part from the next: k=v and a=b without types
            // give "k||va||b".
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
            // The status comes with a body, so tests can check that the body is kept beside an
            // error.
            res.status = std::stoi(req.matches[1]);
            res.set_content("failure page", "text/plain");
        });
        _server.Post(R"(/size/(\d+)/)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
        });
        _server.Post("/body/", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        _server.Post("/port/", [](const httplib::Request& req, httplib::Response& res) {
            // Two answers with the same port mean that both requests came over one connection.
            res.set_content(std::to_string(req.remote_port), "text/plain");
        });
        _server.Post("/hang/", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(_mutex);
            // Counted and announced under the lock, which wait_for then gives up, so
            // WaitForHanging can see the request while it is held. The 10 s limit frees the
            // handler even if no test releases it.
            ++_hanging;
            _released.notify_all();
            _released.wait_for(lock, 10s, [this] { return _release; });
            res.set_content("late", "text/plain");
        });
        // Bound before the thread starts, so the port is known before a test builds its first
        // address.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    // The order matters: a handler still held would delay the shutdown until its 10 s are over,
    // stop makes the listening call return, and only then can the thread be joined. Destroying a
    // thread that was not joined would end the program.
    ~TestServer() {
        ReleaseHanging();
        _server.stop();
        _thread.join();
    }
    void ReleaseHanging() {
        {
            // Changed under the mutex, so that a handler that has just checked the flag but is not
            // yet waiting cannot miss the notification.
            std::lock_guard lock(_mutex);
            _release = true;
        }
        _released.notify_all();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    // Until a request is held at "/hang/".
    bool WaitForHanging() {
        // Also succeeds for a request that arrived before this call, as the count is never
        // lowered. Gives false if none comes within 10 s.
        std::unique_lock lock(_mutex);
        return _released.wait_for(lock, 10s, [this] { return _hanging > 0; });
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    // Signals both ways: that a request has arrived at "/hang/" and that held ones may go on.
    std::condition_variable _released;
    // Stays set once released: later requests to "/hang/" are answered at once.
    bool _release = false;
    int _hanging = 0;
};

// Time-outs belong to Http as a whole and would outlast a test, so the fixture shortens them and
// puts the defaults back.
class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() { Http::SetTimeouts(2s, 5s); }
    ~HttpClientTest() override {
        // Runs before the server member is destroyed, so no request is still in flight when the
        // server stops.
        Http::Shutdown();
        Http::SetTimeouts(Http::kDefaultConnectTimeout, Http::kDefaultTotalTimeout);
    }
    // Polls as a frame loop would, with a generous safety limit.
    static void Await(const HttpRequest& r) {
        // Longer than the fixture's 5 s total time-out, so a stuck request is failed by the client
        // before this limit fails the test.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!r.done() && std::chrono::steady_clock::now() < deadline) {
            Http::Poll();
            std::this_thread::sleep_for(1ms);
        }
        // A fatal failure leaves only this function; the calling test goes on with a request that
        // is not done.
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
    // The address arrives with its closing slash intact, and the value keeps its quotes, UTF-8
    // bytes and line break.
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
        // The server did answer, so its status is kept even though the request counts as failed.
        EXPECT_EQ(r->status(), status);
        EXPECT_EQ(r->error(), "HTTP " + std::to_string(status));
    }
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithCurlsText) {
    auto r = Http::PostMultipart("http://127.0.0.1:1/player/register/", {{"realm", "r", ""}});
    Await(*r);
    EXPECT_FALSE(r->ok());
    // Status 0 means that no answer came at all, unlike an HTTP error, which keeps its status.
    EXPECT_EQ(r->status(), 0);
    EXPECT_FALSE(r->error().empty());
}

TEST_F(HttpClientTest, OtherSchemesFailBeforeAnyPoll) {
    // "httpx" begins like an allowed scheme, so comparing the first four letters would not be
    // enough to refuse it.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/",
                            "127.0.0.1/echo/", "", "httpx://127.0.0.1/"}) {
        auto r = Http::PostMultipart(url, {{"k", "v", ""}});
        // Checked without Await: the refusal has to be complete when the call returns.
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
    // The limit itself is allowed and one byte more is not. Both requests are in flight together,
    // and polling for the first moves the second along too.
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
    // The handler would hold its answer for up to 10 s, so an end within 5 s comes from the
    // time-out and not from the server.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// The request leaves in the frame it is made, not at the next frame's poll: its answer can
// then arrive while that frame is drawn.
TEST_F(HttpClientTest, RequestReachesTheServerBeforeAnyPoll) {
    auto r = Http::PostMultipart(server.Url("/hang/"), {{"k", "v", ""}});
    // This wait does not poll, so a request held back until the next Poll would make it give up
    // after 10 s.
    EXPECT_TRUE(server.WaitForHanging());
    EXPECT_FALSE(r->done()) << "it completes only in a poll";
    // Needed before Await: the handler's own 10 s limit lies beyond the client's 5 s, so the
    // request would time out instead of answering.
    server.ReleaseHanging();
    Await(*r);
    EXPECT_EQ(r->body(), "late");
}

TEST_F(HttpClientTest, ShutdownFailsWhatIsInFlightAndLaterRequestsStillWork) {
    auto hanging = Http::PostMultipart(server.Url("/hang/"), {{"k", "v", ""}});
    Http::Poll();
    Http::Shutdown();
    // Shutdown itself completes the request, so code waiting on done() is not left waiting for a
    // poll that would finish it.
    EXPECT_TRUE(hanging->done());
    EXPECT_FALSE(hanging->ok());
    EXPECT_FALSE(hanging->error().empty());

    // Shutdown is not final: the next post brings the client back into use.
    auto again = Http::PostMultipart(server.Url("/echo/"), {{"k", "v", ""}});
    Await(*again);
    EXPECT_TRUE(again->ok()) << again->error();
}

namespace {
// Keeps the request beyond the end of the routine, so the test can read the answer afterwards.
struct Caller : Component {
    std::shared_ptr<HttpRequest> request;
    bool finished = false;
};

// Posts, then waits over as many frames as the reply takes. The url is taken by value because a
// coroutine may still need its parameters after the caller's temporary is gone.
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
    // Drops a request still in flight before the server member is destroyed.
    ~HttpFrameTest() override { Http::Shutdown(); }
    TestServer server;
};
} // namespace

TEST_F(HttpFrameTest, FramesRunWhileTheReplyIsOutAndTheRoutineResumesOnIt) {
    auto* caller = SceneObject::Create("caller")->AddComponent<Caller>();
    caller->StartRoutine(Call(caller, server.Url("/hang/")));
    // The reply is held back during these frames, so a wait that blocked the thread would keep
    // Step from returning.
    Step(5);
    EXPECT_FALSE(caller->finished);
    server.ReleaseHanging();
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // The test never polls by itself: stepping frames has to move the request along and resume the
    // routine.
    while (!caller->finished && std::chrono::steady_clock::now() < deadline) {
        Step();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(caller->finished);
    EXPECT_TRUE(caller->request->ok()) << caller->request->error();
    EXPECT_EQ(caller->request->body(), "late");
}

namespace {
// Members are destroyed in reverse order, so the session goes before the server it is connected
// to.
class HttpSessionTest : public ::testing::Test {
protected:
    HttpSessionTest() : session(2s, 5s) {}
    TestServer server;
    HttpSession session;
};

// A body POSTed as its type, by a session on a thread or by Http in the frames: the same
// request, the same answer.
struct BodyCase {
    std::string path, body, contentType;
    long status;
    std::string answer, error;
};
// A case counts as a success when its error is empty, so 302 succeeds and hands back its body,
// while 404 and 503 fail but keep theirs. The body with a zero byte is built with its length, 3,
// to show that data after the zero is carried both ways.
const BodyCase kBodyCases[] = {
    {"/body/", "[{\"name\":\"E0\"}]", "application/json", 200,
     "application/json|[{\"name\":\"E0\"}]", ""},
    {"/body/", "", "text/plain; charset=utf-8", 200, "text/plain; charset=utf-8|", ""},
    {"/body/", std::string("a\0b", 3), "application/octet-stream", 200,
     "application/octet-stream|" + std::string("a\0b", 3), ""},
    {"/status/302/", "x", "text/plain", 302, "failure page", ""},
    {"/status/404/", "x", "text/plain", 404, "failure page", "HTTP 404"},
    {"/status/503/", "x", "text/plain", 503, "failure page", "HTTP 503"},
};

struct BadCase {
    // The error is a piece of text to be found in the message, not the whole message.
    std::string url, contentType, error;
};
// Built at run time because the server's port is not known earlier. Besides schemes it covers an
// address without a host, one with a space in it, and a content type whose line break would add a
// header of its own.
std::vector<BadCase> BadCases(const TestServer& server) {
    return {
        {"file:///etc/passwd", "text/plain", "only http:// and https://"},
        {"ftp://127.0.0.1/x", "text/plain", "only http:// and https://"},
        {"http:///body/", "text/plain", "only http:// and https://"},
        {"http://127.0.0.1 /body/", "text/plain", "only http:// and https://"},
        {server.Url("/body/"), "text/plain\r\nX-Injected: 1", "not one header line"},
        {"http://127.0.0.1:1/body/", "text/plain", ""}, // nothing listens: curl says why
    };
}
} // namespace

TEST_F(HttpSessionTest, PostsTheBodyAsItsTypeAndTellsTheStatusBodyAndError) {
    for (const BodyCase& c : kBodyCases) {
        SCOPED_TRACE(c.path + " " + c.contentType);
        // One session serves all the cases, so an error status in one must not disturb the next.
        const HttpResponse r = session.Post(server.Url(c.path), c.body, c.contentType);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.answer);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.ok(), c.error.empty());
    }
}

TEST_F(HttpClientTest, PostsABodyAsTheSessionDoesWithoutWaiting) {
    for (const BodyCase& c : kBodyCases) {
        SCOPED_TRACE(c.path + " " + c.contentType);
        auto r = Http::Post(server.Url(c.path), c.body, c.contentType, 2s, 5s);
        // Works for the refused cases below as well: a request that is already done passes
        // straight through without a poll.
        Await(*r);
        EXPECT_EQ(r->status(), c.status);
        EXPECT_EQ(r->body(), c.answer);
        EXPECT_EQ(r->error(), c.error);
        EXPECT_EQ(r->ok(), c.error.empty());
    }
    for (const BadCase& c : BadCases(server)) {
        SCOPED_TRACE(c.url);
        auto r = Http::Post(c.url, "x", c.contentType, 2s, 5s);
        Await(*r);
        EXPECT_FALSE(r->ok());
        EXPECT_EQ(r->status(), 0);
        EXPECT_NE(r->error().find(c.error), std::string::npos) << r->error();
    }
    // Its own time-outs, not SetTimeouts' (5 s here).
    auto late = Http::Post(server.Url("/hang/"), "x", "text/plain", 2s, 200ms);
    // Nothing releases the handler, so the 200 ms limit is what ends this request.
    Await(*late);
    EXPECT_NE(late->error().find("timed out"), std::string::npos) << late->error();
}

TEST_F(HttpSessionTest, BadRequestsFailWithTheReasonAndLeaveTheSessionUsable) {
    for (const BadCase& c : BadCases(server)) {
        SCOPED_TRACE(c.url);
        const HttpResponse r = session.Post(c.url, "x", c.contentType);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    // One byte over the limit, so this transfer fails after the server has accepted it, unlike the
    // cases above, and the session must still take another request.
    const HttpResponse over = session.Post(
        server.Url("/size/" + std::to_string(Http::kMaxBodyBytes + 1) + "/"), "x", "text/plain");
    EXPECT_NE(over.error.find("larger than"), std::string::npos) << over.error;
    EXPECT_TRUE(session.Post(server.Url("/body/"), "x", "text/plain").ok())
        << "a failed request leaves the session usable";
}

TEST_F(HttpSessionTest, KeepsItsConnectionBetweenRequests) {
    const std::string first = session.Post(server.Url("/port/"), "1", "text/plain").body;
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(session.Post(server.Url("/port/"), "2", "text/plain").body, first);
    // The first session still holds its connection, so a second session must show another port.
    HttpSession other;
    EXPECT_NE(other.Post(server.Url("/port/"), "3", "text/plain").body, first);
}

TEST_F(HttpSessionTest, ACancelledRequestIsAbandonedAndReportedSo) {
    // Set before the call: a cancel that already stands has to count, even where the server would
    // answer at once.
    std::atomic<bool> cancel{true};
    EXPECT_EQ(session.Post(server.Url("/body/"), "x", "text/plain", &cancel).error,
              "request cancelled");

    cancel = false;
    // Post blocks this thread, so the cancel comes from another one, and only after the server
    // holds the request: it then strikes in mid-flight and not before the start.
    std::thread canceller([&] {
        if (server.WaitForHanging()) cancel = true;
    });
    const HttpResponse r = session.Post(server.Url("/hang/"), "x", "text/plain", &cancel);
    // The thread refers to this test's locals, so it must end before they do.
    canceller.join();
    EXPECT_EQ(r.error, "request cancelled") << "not an answer after the release";
    server.ReleaseHanging();
}

// curl starts with the first user and is cleaned up after the last, whichever thread they are
// on: sessions come and go on several threads while the frame client works on the main one.
TEST_F(HttpSessionTest, SessionsOnSeveralThreadsRunBesideTheFrameClient) {
    constexpr int kThreads = 4, kPosts = 5;
    // Each thread writes only to its own element and the test reads them after the joins, so no
    // lock is needed.
    std::vector<std::string> failures[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop goes on changing it; the other captures
        // refer to objects that outlive the joins.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                HttpSession own; // a new one each time: curl's users come and go
                const std::string body = std::to_string(t) + "/" + std::to_string(i);
                const HttpResponse r = own.Post(server.Url("/body/"), body, "text/plain");
                if (r.body != "text/plain|" + body) failures[t].push_back(body + ": " + r.error);
            }
        });
    }
    for (int i = 0; i < kPosts; ++i) {
        auto r = Http::PostMultipart(server.Url("/echo/"), {{"k", std::to_string(i), ""}});
        // Await belongs to the other fixture, so the same polling loop is written out here.
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!r->done() && std::chrono::steady_clock::now() < deadline) {
            Http::Poll();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(r->ok()) << r->error();
        // Rounds 3 and 4 must then start the client again, possibly while other threads are still
        // using curl.
        if (i == 2) Http::Shutdown(); // the frame client lets go of curl in the middle
    }
    for (auto& thread : threads)
        thread.join();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    for (const auto& failed : failures)
        EXPECT_TRUE(failed.empty()) << failed.front();
    Http::Shutdown();
    // The fixture's own session has existed throughout and must still work after the threads'
    // sessions and the frame client have let go of curl.
    EXPECT_TRUE(session.Post(server.Url("/body/"), "after", "text/plain").ok());
}
