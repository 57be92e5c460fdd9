/*
 * Checks the service's log output in three layers: single lines written to a descriptor, the text
 * of a request line, and the sink that keeps a log file. The concurrency test pushes lines from
 * several threads through a real pipe and counts what comes out. The formatting test compares
 * exact strings for fixed times. The file tests write through a LogSink in a temporary folder and
 * then read the files back, covering rotation, reopening after a rename and a path that cannot be
 * opened.
 */
#include "server/LogLine.h"

#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace player_service {
namespace {

// Request threads log without a lock between them: through a pipe, as to a service manager,
// every line must still arrive whole.
TEST(LogLineTest, ConcurrentLinesArriveWholeThroughAPipe) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    std::string received;
    // The reader has to run alongside the writers. They send 16,000 lines of 44 characters plus
    // line ends, about 700 KB, far more than a pipe buffers, so without it they would block and
    // never be joined.
    std::thread reader([&] {
        char chunk[4096];
        ssize_t n = 0;
        while ((n = ::read(pipe_ends[0], chunk, sizeof chunk)) > 0)
            received.append(chunk, static_cast<size_t>(n));
    });

    constexpr int kThreads = 8;
    constexpr int kLinesEach = 2000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            const std::string line = "set_meta 200 player-" + std::string(8, char('a' + t));
            for (int i = 0; i < kLinesEach; ++i)
                WriteLogLine(pipe_ends[1], "player-service: ", line);
        });
    }
    // The order matters: read returns 0 only once the write end is closed, and that end may close
    // only after the last writer is done. Joining the reader before the close would hang.
    for (auto& writer : writers)
        writer.join();
    ::close(pipe_ends[1]);
    reader.join();
    ::close(pipe_ends[0]);

    // A torn or merged line would show up as an extra key here or as a count below 2000.
    std::map<std::string, int> counts;
    std::istringstream lines(received);
    for (std::string line; std::getline(lines, line);)
        ++counts[line];
    ASSERT_EQ(counts.size(), static_cast<size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(counts["player-service: set_meta 200 player-" + std::string(8, char('a' + t))],
                  kLinesEach);
}

TEST(LogLineTest, ARequestLineHasTimeRouteStatusLatencyAndPlayerOnly) {
    using namespace std::chrono;
    const auto time = system_clock::time_point(seconds(1798243200) + milliseconds(7));
    struct Case {
        RequestLog request;
        const char* line;
    };
    // The second case is 25 hours later, so both day and hour move. Its 500 ns are 0.0005 ms and
    // must round up to 0.001, and its empty player drops the whole field.
    const Case cases[] = {
        {{time, "register", 200, microseconds(1234), "player-0a1b2c3d"},
         "time=2026-12-26T00:00:00.007Z route=register status=200 ms=1.234 player=player-0a1b2c3d"},
        {{time + hours(25), "unknown", 404, nanoseconds(500), ""},
         "time=2026-12-27T01:00:00.007Z route=unknown status=404 ms=0.001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatRequestLog(c.request), c.line);
}

// A file that does not exist reads as an empty string, so a missing older file fails the size
// check.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The log file stays under its bound plus one older file, and a line is never split between
// the two.
TEST(LogLineTest, AFileLogRotatesPastItsSizeAndKeepsOneOlderFile) {
    testing_support::TempDir dir("reefdash-log-test");
    const auto path = dir.path() / "service.log";
    {
        LogSink sink(path.string(), 1000);
        // Each line takes 5 + 40 + 1 = 46 bytes, so 21 of them (966 bytes) fit in 1000 and a 22nd
        // would not. A full older file is therefore above 900.
        for (int i = 0; i < 200; ++i)
            sink.Write("line " + std::string(40, char('a' + i % 26)));
    }
    const std::string current = ReadWhole(path);
    const std::string older = ReadWhole(path.string() + ".1");
    EXPECT_LE(current.size(), 1000u);
    EXPECT_LE(older.size(), 1000u);
    EXPECT_GT(older.size(), 900u);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".2"));
    for (const std::string& text : {current, older}) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.size(), 45u) << line;
    }
    // The newest line is the last one written.
    EXPECT_EQ(current.substr(current.size() - 46),
              "line " + std::string(40, char('a' + 199 % 26)) + "\n");
}

TEST(LogLineTest, ReopenFollowsAFileMovedAway) {
    testing_support::TempDir dir("reefdash-log-test");
    const auto path = dir.path() / "service.log";
    // The bound of 1 MiB keeps rotation out of this test. An open file follows its rename, so
    // writes go to the moved file until Reopen opens the path anew.
    LogSink sink(path.string(), 1 << 20);
    sink.Write("before");
    std::filesystem::rename(path, dir.path() / "moved.log");
    sink.Write("still to the moved file");
    sink.Reopen();
    sink.Write("after");
    EXPECT_EQ(ReadWhole(dir.path() / "moved.log"), "before\nstill to the moved file\n");
    EXPECT_EQ(ReadWhole(path), "after\n");
}

TEST(LogLineTest, ALogFileThatCannotBeOpenedIsReported) {
    EXPECT_THROW(LogSink("/nonexistent-folder/service.log", 1000), std::runtime_error);
}

} // namespace
} // namespace player_service
