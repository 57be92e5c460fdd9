#include "server/LogLine.h"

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
    for (auto& writer : writers)
        writer.join();
    ::close(pipe_ends[1]);
    reader.join();
    ::close(pipe_ends[0]);

    std::map<std::string, int> counts;
    std::istringstream lines(received);
    for (std::string line; std::getline(lines, line);)
        ++counts[line];
    ASSERT_EQ(counts.size(), static_cast<size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(counts["player-service: set_meta 200 player-" + std::string(8, char('a' + t))],
                  kLinesEach);
}

} // namespace
} // namespace player_service
