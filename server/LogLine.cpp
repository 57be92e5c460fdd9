/*
 * Formats request lines and appends them to stderr or to a size-bounded file. LogSink::Write
 * rotates first if the line would fill the file, then writes through WriteLogLine under a shared
 * lock. Rotation and Reopen both swap the descriptor in OpenLocked.
 */
#include "server/LogLine.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace player_service {

void WriteLogLine(int fd, std::string_view prefix, std::string_view line) {
    thread_local std::string buffer; // kept per thread so that a line costs no allocation
    buffer.assign(prefix).append(line).push_back('\n');
    const char* data = buffer.data();
    size_t left = buffer.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        // Interrupted before any byte was written, so the same bytes are tried again; after a
        // short write the loop sends the rest.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

std::string FormatRequestLog(const RequestLog& request) {
    using namespace std::chrono;
    const auto since_epoch = request.time.time_since_epoch();
    const std::time_t seconds = duration_cast<std::chrono::seconds>(since_epoch).count();
    // The part below a second: 12345 ms gives 12 in seconds and 345 here.
    const long long millis = duration_cast<milliseconds>(since_epoch).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[96];
    const size_t stamp = std::strftime(text, sizeof text, "time=%Y-%m-%dT%H:%M:%S", &utc);
    // Starts on strftime's terminator, so both parts form one string; 7 ms prints as ".007Z".
    std::snprintf(text + stamp, sizeof text - stamp, ".%03lldZ", millis);
    char latency[32];
    std::snprintf(latency, sizeof latency, "%.3f",
                  duration<double, std::milli>(request.latency).count());
    std::string line(text);
    line.append(" route=").append(request.route);
    line.append(" status=").append(std::to_string(request.status));
    line.append(" ms=").append(latency);
    if (!request.player.empty()) line.append(" player=").append(request.player);
    return line;
}

LogSink::LogSink(std::string path, size_t rotate_bytes)
    : path_(std::move(path)), rotate_bytes_(rotate_bytes), fd_(-1) {
    OpenLocked();
}

LogSink::~LogSink() {
    if (!path_.empty() && fd_ >= 0) ::close(fd_);
}

// Callers other than the constructor hold fd_mutex_ exclusively, since this closes the descriptor
// writers use.
void LogSink::OpenLocked() {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (fd_ < 0) throw std::runtime_error("cannot open the log file " + path_);
        return; // keep writing where we did rather than lose the lines
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    struct stat status {};
    // The file is opened for appending, so earlier content counts towards the limit.
    size_ = ::fstat(fd, &status) == 0 ? static_cast<size_t>(status.st_size) : 0;
}

void LogSink::Write(std::string_view line) {
    // The newline makes >= exact: with a limit of 100 and 60 bytes used, 39 characters still fit,
    // 40 rotate first.
    if (!path_.empty() && rotate_bytes_ > 0 && size_.load() + line.size() >= rotate_bytes_) {
        std::unique_lock lock(fd_mutex_);
        // Another thread may have rotated while this one waited for the lock; a second rename
        // would replace the older file just kept.
        if (size_.load() + line.size() >= rotate_bytes_) {
            ::rename(path_.c_str(), (path_ + ".1").c_str());
            OpenLocked();
        }
    }
    std::shared_lock lock(fd_mutex_);
    WriteLogLine(fd_, "", line);
    size_ += line.size() + 1;
}

void LogSink::Reopen() {
    if (path_.empty()) return;
    std::unique_lock lock(fd_mutex_);
    OpenLocked();
}

} // namespace player_service
