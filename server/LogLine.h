#pragma once

#include <atomic>
#include <chrono>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace player_service {

// Writes `prefix`, `line` and a newline to `fd` in one write(2), so that lines from concurrent
// requests neither interleave nor wait on each other behind a lock. A line that cannot be
// written is dropped: the log never fails a request.
void WriteLogLine(int fd, std::string_view prefix, std::string_view line);

// What the log says of one answered request. Nothing in it may name a key, a device id or a
// stored value: the player's name is the only account detail.
struct RequestLog {
    std::chrono::system_clock::time_point time;
    std::string_view route;
    int status = 0;
    std::chrono::steady_clock::duration latency{};
    std::string_view player; // empty when no player was identified
};

// One logfmt line: `time=<ISO-8601 UTC, ms> route=<r> status=<s> ms=<latency> [player=<name>]`.
std::string FormatRequestLog(const RequestLog& request);

// Where the lines go: stderr (for a service manager's journal) or a file that is rotated once
// it passes `rotate_bytes` (one older file is kept, as `<path>.1`), so the log stays bounded.
class LogSink {
public:
    LogSink() = default; // stderr
    // Throws std::runtime_error when the file cannot be opened.
    LogSink(std::string path, size_t rotate_bytes);
    ~LogSink();
    LogSink(const LogSink&) = delete;
    LogSink& operator=(const LogSink&) = delete;

    void Write(std::string_view line);
    // Opens the file again by its name: after an outside tool moved it away (SIGHUP).
    void Reopen();

private:
    void OpenLocked();

    std::string path_;
    size_t rotate_bytes_ = 0;
    // Writers share it, each line one write(2); rotating and reopening take it alone.
    std::shared_mutex fd_mutex_;
    int fd_ = 2;
    std::atomic<size_t> size_ = 0;
};

} // namespace player_service
