/*
 * Keeps a file of analytics events, one JSON object per line, that is meant to end on a whole
 * line. `FormatLine` makes the text that `Append` writes, and `Open` must succeed before `Append`
 * or `Clear`. `_size` is the length of the content accepted so far: `Open` sets it after cutting
 * off a torn last line, and a failed `Append` cuts the file back to it.
 */
#include "services/AnalyticsEventFile.h"

#include "engine/device/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads `errno`, so call it right after the failing call, before another one can change it.
std::string SystemError(std::string_view what) {
    return std::string(what) + ": " + std::strerror(errno);
}

std::string UtcText(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // `floor` rounds down even before 1970, keeping the milliseconds in 0 to 999: -0.25 s becomes
    // second -1 and 750 ms.
    const auto whole = floor<seconds>(time);
    const auto millis = static_cast<int>(duration_cast<milliseconds>(time - whole).count());
    const std::time_t epochSeconds = system_clock::to_time_t(whole);
    std::tm fields{};
    gmtime_r(&epochSeconds, &fields);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                  millis);
    return text;
}
} // namespace

AnalyticsEventFile::~AnalyticsEventFile() {
    if (_fd >= 0) ::close(_fd);
}

std::string AnalyticsEventFile::FormatLine(std::chrono::system_clock::time_point time,
                                           std::string_view name, const Params& params) {
    nlohmann::ordered_json event;
    event["time"] = UtcText(time);
    event["name"] = name;
    // Set to an object first so that an event without parameters gets `{}` and not `null`. Add
    // further members of `event` before this line: ordered JSON stores them in a vector, and
    // growing it would invalidate `fields`.
    auto& fields = event["params"] = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params)
        fields[key] = value;
    // Indent -1 keeps the event on one line and newlines inside strings are escaped, so the final
    // newline is the only one. Invalid UTF-8 is replaced instead of making `dump` throw.
    return event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool AnalyticsEventFile::Open(const std::filesystem::path& path, std::string& error) {
    // Owner-only like every file in the data folder, and made so if it was left readable.
    std::string why;
    // Reading is needed to look for a torn tail. `O_APPEND` puts each write at the current end,
    // also after a truncation, so no seek is needed.
    _fd = eng::OpenOwnerOnly(path, O_RDWR | O_APPEND, why);
    if (_fd < 0) {
        error = "cannot open " + path.string() + ": " + why;
        return false;
    }
    struct stat info {};
    // Checks the opened descriptor, not the path, which could name something else by now.
    if (::fstat(_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = path.string() + " is not a regular file";
        ::close(_fd);
        _fd = -1;
        return false;
    }
    _size = static_cast<std::uint64_t>(info.st_size);
    return CutTornTail(error);
}

// Reads blocks from the end backwards. With 5000 bytes and the last newline at offset 899, the
// first block covers 904 to 4999 and finds none; the second covers 0 to 903, and the file is cut
// to 900 bytes.
bool AnalyticsEventFile::CutTornTail(std::string& error) {
    // Walk back from the end to the last newline; whatever follows it is a torn write.
    std::uint64_t end = _size;
    char chunk[4096];
    while (end > 0) {
        const std::uint64_t from = end > sizeof chunk ? end - sizeof chunk : 0;
        const auto n = ::pread(_fd, chunk, end - from, static_cast<off_t>(from));
        if (n != static_cast<ssize_t>(end - from)) {
            error = SystemError("cannot read the event file");
            return false;
        }
        for (auto i = static_cast<std::uint64_t>(n); i > 0; --i) {
            if (chunk[i - 1] == '\n') {
                const std::uint64_t keep = from + i;
                if (keep == _size) return true;
                if (::ftruncate(_fd, static_cast<off_t>(keep)) != 0) {
                    error = SystemError("cannot cut a torn line");
                    return false;
                }
                _size = keep;
                return true;
            }
        }
        end = from;
    }
    // No newline anywhere means the whole content is one torn line. An empty file needs no cut.
    if (_size > 0 && ::ftruncate(_fd, 0) != 0) {
        error = SystemError("cannot cut a torn line");
        return false;
    }
    _size = 0;
    return true;
}

// Takes whole lines, each with its newline; this is not checked, and the next `Open` would cut an
// unfinished last one.
bool AnalyticsEventFile::Append(std::string_view lines, std::string& error) {
    if (_fd < 0) {
        error = "the event file is not open";
        return false;
    }
    std::size_t done = 0;
    while (done < lines.size()) {
        // A write may take only part: after 300 of 1000 bytes the next one starts at 300.
        const auto n = ::write(_fd, lines.data() + done, lines.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = SystemError("cannot write the event file");
            // Best effort: a cut that fails too leaves a torn line, which the next Open removes.
            if (::ftruncate(_fd, static_cast<off_t>(_size)) != 0) error += " (not cut back)";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // Success is reported only after the data is synced. On failure the lines are cut off again,
    // so a caller that retries them does not store them twice.
    if (::fdatasync(_fd) != 0) {
        error = SystemError("cannot sync the event file");
        if (::ftruncate(_fd, static_cast<off_t>(_size)) != 0) error += " (not cut back)";
        return false;
    }
    _size += lines.size();
    return true;
}

bool AnalyticsEventFile::Clear(std::string& error) {
    if (_fd < 0) {
        error = "the event file is not open";
        return false;
    }
    if (::ftruncate(_fd, 0) != 0) {
        error = SystemError("cannot empty the event file");
        return false;
    }
    // Set before the sync because the file is already empty even if that fails. With the old size
    // kept, a later failed `Append` would extend the file with zero bytes.
    _size = 0;
    if (::fdatasync(_fd) != 0) {
        error = SystemError("cannot sync the emptied event file");
        return false;
    }
    return true;
}
