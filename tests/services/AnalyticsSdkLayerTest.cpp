/*
 * Drives the analytics layer on a temporary folder and a loopback HTTP server, checking that
 * events reach the log in order and the service without loss or repeats. LogEvent queues an event,
 * readiness lets the queue into analytics.jsonl, and the sender posts that file in batches while
 * analytics.offset records how much was accepted. The layer is static state, so the fixture shuts
 * it down around each test, and a restart is a shutdown followed by a new readiness check on the
 * same folder. The upload cases run once for each way of driving the sender.
 */
#include "services/AnalyticsSdkLayer.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/net/HttpClient.h"
#include "services/AnalyticsApp.h"
#include "services/AnalyticsEventFile.h"
#include "services/AnalyticsUploader.h"
#include "support/TempDir.h"

#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace std::chrono_literals;
using Status = AnalyticsSdkLayer::DependencyStatus;
using Threads = AnalyticsSdkLayer::Threads;

namespace {
// A loopback analytics service: "/events" keeps the names of each batch it accepts (after
// answering 500 to the first `failures` posts); "/hang" holds every post until released.
class EventServer {
public:
    // Set before the sender gets the address; from then on the handler counts it down under the
    // mutex. With 1, the first post gets a 500 and the second is kept.
    int failures = 0;

    EventServer() {
        _server.Post("/events", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads while the test reads the results from its own,
            // so what they share is guarded by `_mutex`.
            std::lock_guard lock(_mutex);
            ++_posts;
            if (failures > 0) {
                --failures;
                res.status = 500;
            } else {
                std::vector<std::string> names;
                // A body that is not JSON, or an event without a name, throws before the batch is
                // stored, so Batches() holds whole batches.
                for (const auto& event : nlohmann::json::parse(req.body))
                    names.push_back(event.at("name"));
                _batches.push_back(names);
            }
            _changed.notify_all();
        });
        _server.Post("/hang", [this](const httplib::Request&, httplib::Response&) {
            std::unique_lock lock(_mutex);
            ++_posts;
            _changed.notify_all();
            // The wait gives up the mutex, so Posts() can be read while a post hangs. The
            // predicate ignores wake-ups caused by other posts, and the 20 s bound a release that
            // fails to come.
            _changed.wait_for(lock, 20s, [this] { return _released; });
        });
        // Takes whatever port is free, so runs side by side don't collide. Binding before the
        // thread starts means the port is known once the constructor returns.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Without this wait a short test could call stop() before the server is listening, and the
        // join could then wait for a thread that starts serving afterwards.
        while (!_server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~EventServer() {
        // Goes first, because a handler still held in "/hang" would keep the listening thread, and
        // so the join, waiting.
        Release();
        _server.stop();
        _thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    std::vector<std::vector<std::string>> Batches() {
        std::lock_guard lock(_mutex);
        // Returns a copy made under the lock, so callers can compare it while more posts arrive.
        return _batches;
    }
    int Posts() {
        std::lock_guard lock(_mutex);
        return _posts;
    }
    void Release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<std::vector<std::string>> _batches;
    int _posts = 0;
    bool _released = false;
};

class AnalyticsLayerTest : public ::testing::Test {
protected:
    testing_support::TempDir dir{"reefdash-analytics-layer"};

    AnalyticsLayerTest() {
        // Ends whatever an earlier test left running before the folder changes, so the next start
        // picks up this test's folder.
        AnalyticsSdkLayer::Shutdown();
        eng::Device::SetDataDirectory(dir.path());
    }
    ~AnalyticsLayerTest() override {
        // The threads end while the folder still exists: `dir` is removed after this body.
        AnalyticsSdkLayer::Shutdown();
        eng::Device::SetDataDirectory(std::nullopt);
        eng::Clock::Reset();
    }

    // Runs the readiness check and waits for its answer.
    static Status Ready() {
        std::promise<Status> answer;
        auto reported = answer.get_future();
        // A layer that is already ready answers inside this call; the promise keeps that answer
        // for the wait below.
        AnalyticsSdkLayer::CheckAndFixDependenciesAsync([&](Status s) { answer.set_value(s); });
        EXPECT_EQ(reported.wait_for(20s), std::future_status::ready);
        return reported.get();
    }

    std::filesystem::path LogFile() const { return dir / "analytics.jsonl"; }
    std::string LogText() const {
        // Binary mode keeps the bytes as they are, so line ends can be counted and compared
        // exactly.
        std::ifstream in(LogFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<nlohmann::json> Events() const {
        std::vector<nlohmann::json> events;
        std::istringstream lines(LogText());
        for (std::string line; std::getline(lines, line);)
            events.push_back(nlohmann::json::parse(line));
        return events;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& event : Events())
            names.push_back(event.at("name"));
        return names;
    }
    static void LogNumbered(int from, int to) {
        // The range is half open: LogNumbered(0, 5) logs E0 to E4. Numbered takes the same bounds
        // and gives the names to expect.
        for (int i = from; i < to; ++i)
            AnalyticsSdkLayer::LogEvent("E" + std::to_string(i));
    }
    static std::vector<std::string> Numbered(int from, int to) {
        std::vector<std::string> names;
        for (int i = from; i < to; ++i)
            names.push_back("E" + std::to_string(i));
        return names;
    }
    // Flattens the batches for tests where the order and number of events matter but the split
    // into posts depends on timing.
    static std::vector<std::string> Joined(const std::vector<std::vector<std::string>>& batches) {
        std::vector<std::string> names;
        for (const auto& batch : batches)
            names.insert(names.end(), batch.begin(), batch.end());
        return names;
    }
    // The process ends: the layer's threads go, and the frame client's kept-alive connections,
    // which a test server would otherwise wait for before it stops.
    static void EndRun() {
        AnalyticsSdkLayer::Shutdown();
        eng::Http::Shutdown();
    }
    // Polls Http as the frame loop does (a sender without threads moves only then) until
    // `done`, for up to 20 s.
    static bool PollUntil(const std::function<bool()>& done) {
        // The limit uses the steady clock, which goes on even when a test has pinned eng::Clock.
        for (auto until = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(1ms)) {
            eng::Http::Poll();
            if (done()) return true;
        }
        return false;
    }
};

// The upload's cases, with the sender on its thread and without threads (a page's), where it
// runs from the frame loop: the same bookkeeping either way.
class AnalyticsUploadTest : public AnalyticsLayerTest,
                            public ::testing::WithParamInterface<Threads> {
protected:
    // The base constructor has shut the layer down by now; the choice is refused once the worker
    // or the sender has started.
    AnalyticsUploadTest() { EXPECT_TRUE(AnalyticsSdkLayer::SetThreads(GetParam())); }
    // The process ends and a new one starts, as this one did.
    static void Restart() {
        EndRun();
        // Chooses the same way of running for the new process; callers likewise give the upload
        // address again and ask for readiness.
        EXPECT_TRUE(AnalyticsSdkLayer::SetThreads(GetParam()));
    }
};

// GoogleTest adds this to the test's name, so the two results must differ and hold just letters,
// digits or underscores.
std::string ThreadsName(const ::testing::TestParamInfo<Threads>& info) {
    return info.param == Threads::Background ? "OnItsThread" : "FromTheFrameLoop";
}
} // namespace

INSTANTIATE_TEST_SUITE_P(BothWays, AnalyticsUploadTest,
                         ::testing::Values(Threads::Background, Threads::None), ThreadsName);

TEST_F(AnalyticsLayerTest, TheCheckAnswersOnAWorkerThreadWithTheAppInPlace) {
    const auto main = std::this_thread::get_id();
    std::promise<std::pair<std::thread::id, bool>> seen;
    auto answer = seen.get_future();
    AnalyticsSdkLayer::CheckAndFixDependenciesAsync([&](Status s) {
        // Both facts are taken inside the callback, so they show the state at that moment and not
        // what is true by the time the test looks.
        seen.set_value({std::this_thread::get_id(),
                        s == Status::Available && AnalyticsSdkLayer::DefaultInstance() != nullptr});
    });
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
    const auto [thread, appReady] = answer.get();
    EXPECT_NE(thread, main);
    EXPECT_TRUE(appReady) << "the callback can store the app at once";
    EXPECT_EQ(AnalyticsSdkLayer::DefaultInstance()->EventFile(), LogFile());

    // Asked again once it is ready: the same answer, at once.
    bool again = false;
    // There is no wait here: `again` is a plain bool, and the check below holds only if the
    // callback runs before the call returns.
    AnalyticsSdkLayer::CheckAndFixDependenciesAsync(
        [&](Status s) { again = s == Status::Available; });
    EXPECT_TRUE(again);
}

TEST_F(AnalyticsLayerTest, ACallbackThatThrowsIsReportedNotFatal) {
    eng::LogCapture log;
    // An exception that leaves a thread's function ends the process through std::terminate, so it
    // has to be caught in the worker and its text kept for later.
    AnalyticsSdkLayer::CheckAndFixDependenciesAsync(
        [](Status) { throw std::runtime_error("oops"); });
    AnalyticsSdkLayer::Shutdown(); // joins the worker, then logs what it noted
    EXPECT_EQ(log.Count("readiness callback failed: oops", eng::Log::Level::Warning), 1);
}

TEST_F(AnalyticsLayerTest, EventsBeforeReadinessWaitAndAreWrittenInOrderAfter) {
    // A pinned clock makes the lines comparable as text: 7 h, 5 min, 9 s and 123 ms come out as
    // T07:05:09.123Z.
    eng::Clock::Set(std::chrono::sys_days{std::chrono::year{2025} / 1 / 1} + 7h + 5min + 9s +
                    123ms);
    AnalyticsSdkLayer::LogEvent("FN_RunApp");
    AnalyticsSdkLayer::LogEvent("Score", {{"UserId", "p-7"}, {"Score", "42"}});
    AnalyticsSdkLayer::LogEvent("REACH_5");
    EXPECT_EQ(AnalyticsSdkLayer::DefaultInstance(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(LogFile())) << "nothing is written before readiness";
    // False because the queue can't be written yet; the events stay in it, as the text compared
    // below proves.
    EXPECT_FALSE(AnalyticsSdkLayer::Flush());

    ASSERT_EQ(Ready(), Status::Available);
    ASSERT_TRUE(AnalyticsSdkLayer::Flush());
    EXPECT_EQ(
        LogText(),
        R"({"time":"2025-01-01T07:05:09.123Z","name":"FN_RunApp","params":{}})"
        "\n"
        R"({"time":"2025-01-01T07:05:09.123Z","name":"Score","params":{"UserId":"p-7","Score":"42"}})"
        "\n"
        R"({"time":"2025-01-01T07:05:09.123Z","name":"REACH_5","params":{}})"
        "\n")
        << "one line per event, in order, parameters in their order";
}

TEST_F(AnalyticsLayerTest, TheLogSurvivesReopeningAndATornLastLineIsCut) {
    ASSERT_EQ(Ready(), Status::Available);
    AnalyticsSdkLayer::LogEvent("First", {{"text", "line\nbreak \"quoted\""}});
    // These two bytes are not valid UTF-8, which the JSON library refuses to write by default. The
    // event must still give a line that parses.
    AnalyticsSdkLayer::LogEvent("Second", {{"bytes", std::string("\xff\xfe", 2)}});
    ASSERT_TRUE(AnalyticsSdkLayer::Flush());
    AnalyticsSdkLayer::Shutdown(); // the process ends...
    // Stands for a process that died in the middle of a write: the start of an event with no line
    // end after it.
    std::ofstream(LogFile(), std::ios::app | std::ios::binary) << R"({"time":"2025-01-01T0)";

    ASSERT_EQ(Ready(), Status::Available); // ...and a new one starts
    AnalyticsSdkLayer::LogEvent("Third");
    ASSERT_TRUE(AnalyticsSdkLayer::Flush());
    // If the torn piece had stayed, "Third" would have been appended to it and the joined line
    // would not parse.
    EXPECT_EQ(Names(), (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(Events()[0].at("params").at("text"), "line\nbreak \"quoted\"");
    const std::string text = LogText();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "one line per event";
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(AnalyticsLayerTest, NeverReadyKeepsABoundedQueueInMemory) {
    // Nothing can be created below a regular file, whoever runs the test, so readiness fails here
    // even for a user who may write anywhere.
    std::ofstream(dir / "blocker") << "a file where the data folder should be";
    eng::LogCapture log;
    eng::Device::SetDataDirectory(dir / "blocker" / "reefdash");
    EXPECT_EQ(Ready(), Status::UnavailableOther);
    EXPECT_EQ(AnalyticsSdkLayer::DefaultInstance(), nullptr);
    // Ten more than the queue holds, so ten events overflow it while a single warning is expected.
    LogNumbered(0, static_cast<int>(AnalyticsSdkLayer::kMaxQueued) + 10);
    EXPECT_FALSE(AnalyticsSdkLayer::Flush());
    EXPECT_EQ(log.Count("Analytics: unavailable", eng::Log::Level::Warning), 1);
    EXPECT_EQ(log.Count("later ones are dropped", eng::Log::Level::Warning), 1)
        << "one warning per overflow, not one per dropped event";
}

TEST_P(AnalyticsUploadTest, TheSenderPostsBatchesAndARestartDoesNotResend) {
    EventServer server;
    // The second argument is the batch size: five events at two per post give posts of two, two
    // and one.
    ASSERT_TRUE(AnalyticsSdkLayer::SetUploadUrl(server.Url("/events"), 2));
    LogNumbered(0, 5); // queued before readiness, so they reach the file together
    ASSERT_EQ(Ready(), Status::Available);
    ASSERT_TRUE(AnalyticsSdkLayer::WaitForUpload(20s));
    EXPECT_EQ(server.Batches(),
              (std::vector<std::vector<std::string>>{{"E0", "E1"}, {"E2", "E3"}, {"E4"}}));
    EXPECT_TRUE(std::filesystem::exists(dir / "analytics.offset"));

    Restart();
    ASSERT_TRUE(AnalyticsSdkLayer::SetUploadUrl(server.Url("/events")));
    ASSERT_EQ(Ready(), Status::Available);
    AnalyticsSdkLayer::LogEvent("E5");
    ASSERT_TRUE(AnalyticsSdkLayer::WaitForUpload(20s));
    // A restart that ignored the stored offset would send E0 to E4 again, making 11 names here
    // instead of 6.
    EXPECT_EQ(Joined(server.Batches()), Numbered(0, 6)) << "each event once";
    EXPECT_EQ(Names(), Numbered(0, 6));
    EndRun(); // lets go of the kept-alive connection
}

TEST_P(AnalyticsUploadTest, AFailedUploadIsRetriedLaterWithoutLosingOrDoublingEvents) {
    EventServer server;
    server.failures = 1;
    ASSERT_TRUE(AnalyticsSdkLayer::SetUploadUrl(server.Url("/events")));
    ASSERT_EQ(Ready(), Status::Available);
    eng::LogCapture log;
    LogNumbered(0, 3);
    ASSERT_TRUE(AnalyticsSdkLayer::WaitForUpload(20s));
    // One post is refused and at least one accepted. There may be more, since the sender can start
    // while the three events are still being logged.
    EXPECT_GE(server.Posts(), 2);
    EXPECT_EQ(Joined(server.Batches()), Numbered(0, 3));
    AnalyticsSdkLayer::LogEvent("E3"); // the main thread picks up the sender's note
    EXPECT_EQ(log.Count("upload failed, retrying later: HTTP 500", eng::Log::Level::Warning), 1);
    EndRun();
}

TEST_P(AnalyticsUploadTest, AHangingServiceBlocksNeitherLoggingNorShutdown) {
    {
        // The inner block ends this server before the next one starts; its destructor releases the
        // handler that is still held.
        EventServer hanging;
        ASSERT_TRUE(AnalyticsSdkLayer::SetUploadUrl(hanging.Url("/hang")));
        ASSERT_EQ(Ready(), Status::Available);
        LogNumbered(0, 1);
        // Waiting has to poll as well, because without threads the post leaves only from
        // Http::Poll.
        ASSERT_TRUE(PollUntil([&] { return hanging.Posts() >= 1; }))
            << "the sender is stuck in its post";
        LogNumbered(1, 50);
        eng::Http::Poll(); // a frame goes on while the post waits
        // Flush waits for the file and not for the service, so it succeeds while the post is still
        // unanswered.
        ASSERT_TRUE(AnalyticsSdkLayer::Flush());
        EXPECT_EQ(Names(), Numbered(0, 50));
        Restart(); // returns although the post never got an answer
        // Nothing was acknowledged, so no offset may be stored; one would make the next run skip
        // events the service has not accepted.
        EXPECT_FALSE(std::filesystem::exists(dir / "analytics.offset"));
    }
    // The abandoned batch goes out with the rest next time.
    EventServer server;
    ASSERT_TRUE(AnalyticsSdkLayer::SetUploadUrl(server.Url("/events")));
    ASSERT_EQ(Ready(), Status::Available);
    ASSERT_TRUE(AnalyticsSdkLayer::WaitForUpload(20s));
    EXPECT_EQ(Joined(server.Batches()), Numbered(0, 50));
    EndRun();
}

// Without threads the log is a page's, kept in the browser's storage, whose room is bounded.
TEST_F(AnalyticsLayerTest, WithoutThreadsTheLogIsBoundedAndStartsAgainOnceDelivered) {
    ASSERT_TRUE(AnalyticsSdkLayer::SetThreads(Threads::None));
    ASSERT_EQ(Ready(), Status::Available);
    eng::LogCapture log;
    const std::string bulk(100'000, 'x'); // ten such events fit, not eleven
    std::vector<std::string> kept;
    for (int i = 0; i < 13; ++i) {
        // B10 to B12 go over the limit and are dropped, so `kept` ends as B0 to B9.
        AnalyticsSdkLayer::LogEvent("B" + std::to_string(i), {{"bulk", bulk}});
        if (i < 10) kept.push_back("B" + std::to_string(i));
    }
    ASSERT_TRUE(AnalyticsSdkLayer::Flush());
    EXPECT_EQ(Names(), kept) << "the earliest are kept";
    EXPECT_LE(std::filesystem::file_size(LogFile()), AnalyticsSdkLayer::kMaxPageLogBytes);
    EXPECT_EQ(log.Count("the event log is full", eng::Log::Level::Warning), 1)
        << "one warning per overflow, not one per dropped event";

    EventServer server;
    // The address is given only after the log is full, so the sender has to start from what is
    // already in the file.
    ASSERT_TRUE(AnalyticsSdkLayer::SetUploadUrl(server.Url("/events")));
    ASSERT_TRUE(AnalyticsSdkLayer::WaitForUpload(20s));
    EXPECT_EQ(Joined(server.Batches()), kept);
    EXPECT_EQ(std::filesystem::file_size(LogFile()), 0u) << "delivered whole, it starts again";
    std::string offset;
    std::getline(std::ifstream(dir / "analytics.offset"), offset);
    // The offset must go back together with the emptied file; the old value would point past the
    // events logged next.
    EXPECT_EQ(offset, "0");

    // These land in the emptied log, which shows that a full log takes events again after
    // delivery.
    LogNumbered(0, 2);
    ASSERT_TRUE(AnalyticsSdkLayer::WaitForUpload(20s));
    EndRun(); // a restart sends nothing twice
    ASSERT_TRUE(AnalyticsSdkLayer::SetThreads(Threads::None));
    ASSERT_TRUE(AnalyticsSdkLayer::SetUploadUrl(server.Url("/events")));
    ASSERT_EQ(Ready(), Status::Available);
    ASSERT_TRUE(AnalyticsSdkLayer::WaitForUpload(20s));
    // Ten bulk events and these two make the 12 names expected over both runs; a repeat after the
    // restart would lengthen the list.
    kept.insert(kept.end(), {"E0", "E1"});
    EXPECT_EQ(Joined(server.Batches()), kept);
    // Still the one warning from the first overflow: the events logged after delivery found room.
    EXPECT_EQ(log.Count("the event log is full", eng::Log::Level::Warning), 1);
    EndRun();
}

TEST_F(AnalyticsLayerTest, TheWayItRunsIsChosenBeforeItStarts) {
    EXPECT_TRUE(AnalyticsSdkLayer::SetThreads(Threads::None));
    // Until something has started, the choice can be changed back and forth.
    EXPECT_TRUE(AnalyticsSdkLayer::SetThreads(Threads::Background));
    ASSERT_EQ(Ready(), Status::Available);
    EXPECT_FALSE(AnalyticsSdkLayer::SetThreads(Threads::None)) << "the worker has started";
    AnalyticsSdkLayer::Shutdown();
    EventServer server;
    // Giving an address is enough to start the sender; readiness has not been asked for since the
    // shutdown.
    ASSERT_TRUE(AnalyticsSdkLayer::SetUploadUrl(server.Url("/events")));
    EXPECT_FALSE(AnalyticsSdkLayer::SetThreads(Threads::None)) << "the sender has started";
}

TEST_F(AnalyticsLayerTest, OnlyHttpAddressesWithAHostAreTaken) {
    eng::LogCapture log;
    for (const char* bad : {"ftp://example.com/", "file:///etc/passwd", "https://", "http:///x",
                            "https://exa mple.com/", "example.com"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(AnalyticsSdkLayer::SetUploadUrl(bad));
    }
    // One error for each of the six addresses above: two with other schemes, two without a host,
    // one with a space in the host and one with no scheme.
    EXPECT_EQ(log.Count("upload address", eng::Log::Level::Error), 6);
    EXPECT_TRUE(AnalyticsSdkLayer::SetUploadUrl("https://analytics.example.com/v1/events"));
    EXPECT_TRUE(AnalyticsSdkLayer::SetUploadUrl(""));
}

TEST_P(AnalyticsUploadTest, AFolderInPlaceOfTheSentOffsetTurnsUploadingOffNotTheGame) {
    const auto offset = dir / "analytics.offset";
    // Made before the address is given, so the folder is already there whenever the sender looks
    // for its offset.
    std::filesystem::create_directory(offset);
    EventServer server;
    ASSERT_TRUE(AnalyticsSdkLayer::SetUploadUrl(server.Url("/events")));
    LogNumbered(0, 3);
    eng::LogCapture log;
    ASSERT_EQ(Ready(), Status::Available);
    EXPECT_FALSE(AnalyticsSdkLayer::WaitForUpload(20s));
    ASSERT_TRUE(AnalyticsSdkLayer::Flush()); // and logs what the sender noted
    EXPECT_EQ(Names(), Numbered(0, 3)) << "the events stay in the log for a later launch";
    // Without a place to store the offset, a later launch could not know what had been sent, so
    // nothing may be posted at all.
    EXPECT_EQ(server.Posts(), 0);
    EXPECT_EQ(
        log.Count("cannot read " + offset.string() + ": is a folder", eng::Log::Level::Warning), 1);
    EXPECT_EQ(log.Count("uploading is off", eng::Log::Level::Warning), 1);
}

TEST(AnalyticsUploader, TheSentOffsetIsReadOnlyFromAFileAndNeverThrows) {
    testing_support::TempDir dir{"reefdash-analytics-offset"};
    const auto file = dir / "analytics.offset";
    // `make` puts something at the path. An offset of 0 with a note means the log is sent from its
    // start; no offset at all means the path can't be used.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::optional<std::uint64_t> offset;
        const char* note; // "" for none
    };
    const auto write = [&](const std::string& text) {
        // The text is copied into the returned function, because the parameter is gone by the time
        // a case calls it.
        return [&, text] { std::ofstream(file, std::ios::binary) << text; };
    };
    // 18446744073709551615 is the largest 64-bit unsigned value and must be read exactly; a longer
    // run of digits counts as unreadable instead of wrapping round.
    const Case cases[] = {
        {"missing", [] {}, 0, ""},
        {"a number", write("1234"), 1234, ""},
        {"the largest offset", write("18446744073709551615"), 18446744073709551615u, ""},
        {"empty", write(""), 0, "is unreadable; sending the log from its start"},
        {"not a number", write("12x"), 0, "is unreadable"},
        {"too long for one", write(std::string(100'000, '7')), 0, "is unreadable"},
        {"a folder", [&] { std::filesystem::create_directory(file); }, std::nullopt,
         ": is a folder"},
        // Opened without O_NONBLOCK, this would wait for a writer for ever.
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, std::nullopt,
         ": is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case may have left a file, a folder or a FIFO here; remove_all copes with each,
        // and with nothing at all.
        std::filesystem::remove_all(file);
        c.make();
        std::string note;
        EXPECT_EQ(AnalyticsUploader::ReadOffset(file, note), c.offset);
        if (*c.note == '\0') {
            EXPECT_EQ(note, "");
        } else {
            // Searched for rather than compared whole, since the note may hold more text than the
            // case gives.
            EXPECT_NE(note.find(c.note), std::string::npos) << note;
        }
    }
    // Nor can it be written there: an error, the folder untouched.
    std::filesystem::remove_all(file);
    std::filesystem::create_directory(file);
    std::string error;
    EXPECT_FALSE(AnalyticsUploader::WriteOffset(file, 7, error));
    EXPECT_NE(error.find("cannot store the sent offset in " + file.string()), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(file));
}
