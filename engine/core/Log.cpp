/*
 * Sends each line to the active capture, to stderr and to an optional size-limited file, in that
 * order. The level filter stands between the capture and the two outputs. The file's state lives
 * in one LogFile, and LogCapture objects chain through _previous, so the newest one alone collects
 * lines.
 */
#include "engine/core/Log.h"

#include "engine/device/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace eng {
namespace {
Log::Level g_level = Log::Level::Debug;
LogCapture* g_capture = nullptr;

// The log file; lines may come from worker threads.
struct LogFile {
    // Held by the callers of the methods below, which do not lock it themselves.
    std::mutex mutex;
    fs::path path;
    std::FILE* file = nullptr;
    // Whether `file` is set, read without the mutex: a line logged with no file open (the
    // usual case in tests and tools) takes no lock.
    std::atomic<bool> open = false;
    std::uintmax_t size = 0, maxBytes = 0;

    bool Open(std::string& error) {
        const int fd = OpenOwnerOnly(path, O_WRONLY | O_APPEND, error);
        file = fd < 0 ? nullptr : fdopen(fd, "a");
        if (!file) {
            // fdopen takes over the descriptor only on success; after a failure it still has to be
            // closed here, once errno has been read.
            if (fd >= 0) {
                error = std::strerror(errno);
                ::close(fd);
            }
            return false;
        }
        open = true;
        std::error_code ec;
        // Lines from an earlier run count towards the limit, as the file is opened for appending.
        size = fs::file_size(path, ec);
        if (ec) size = 0;
        return true;
    }
    void Close() {
        if (file) std::fclose(file);
        file = nullptr;
        open = false;
    }
    // The full file becomes the one kept before it; a new one takes the lines.
    void Rotate() {
        Close();
        std::error_code ec;
        // app.log becomes app.log.1; the suffix is added to a temporary copy, so the member path
        // stays unchanged.
        fs::rename(path, fs::path(path) += ".1", ec);
        std::string error;
        Open(error);
    }
    void Append(const char* prefix, std::string_view text) {
        char stamp[32] = "";
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &utc);
        // The last 1 is the newline. With a 21-character stamp, "warning: " and 10 characters of
        // text, a line counts 21 + 9 + 10 + 1 = 41 bytes.
        const std::uintmax_t bytes = std::strlen(stamp) + std::strlen(prefix) + text.size() + 1;
        // An empty file is not rotated, so a line longer than maxBytes goes straight into it.
        if (size > 0 && size + bytes > maxBytes) Rotate();
        // Rotate may have failed to open the new file.
        if (!file) return;
        std::fprintf(file, "%s%s%.*s\n", stamp, prefix, static_cast<int>(text.size()), text.data());
        std::fflush(file);
        size += bytes;
    }
};
// Never destroyed: a static's destructor may still log at exit.
LogFile& File() {
    static LogFile* file = new LogFile;
    return *file;
}

const char* Prefix(Log::Level level) {
    switch (level) {
    case Log::Level::Warning:
        return "warning: ";
    case Log::Level::Error:
        return "error: ";
    default:
        return "";
    }
}
} // namespace

void Log::Debug(std::string_view text) {
    Write(Level::Debug, text);
}
void Log::Warning(std::string_view text) {
    Write(Level::Warning, text);
}
void Log::Error(std::string_view text) {
    Write(Level::Error, text);
}

void Log::Write(Level level, std::string_view text) {
    bool mute = false;
    if (g_capture) {
        g_capture->_lines.push_back({level, std::string(text)});
        mute = g_capture->_mute;
    }
    // The second test also drops a line written at Level::Off itself, which is not below g_level.
    if (level < g_level || g_level == Level::Off) return;
    if (!mute)
        std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(text.size()), text.data());
    LogFile& log = File();
    if (!log.open) return;
    const std::lock_guard lock(log.mutex);
    // Checked again under the mutex: another thread may have closed the file since the flag was
    // read.
    if (log.file) log.Append(Prefix(level), text);
}

bool Log::OpenFile(const fs::path& file, std::uintmax_t maxBytes) {
    std::string error;
    {
        LogFile& log = File();
        const std::lock_guard lock(log.mutex);
        log.Close();
        log.path = file;
        log.maxBytes = maxBytes;
        std::error_code ec;
        if (file.has_parent_path() && !CreateOwnerOnlyFolder(file.parent_path(), ec)) {
            error = ec.message();
        } else if (log.Open(error)) {
            return true;
        }
    }
    // Written after the inner scope has released the mutex, because Write takes the same one when
    // a file is open.
    Write(Level::Warning, "Cannot write the log file " + file.string() + " (" + error +
                              "); logging to stderr only");
    return false;
}

void Log::CloseFile() {
    LogFile& log = File();
    const std::lock_guard lock(log.mutex);
    log.Close();
}

void Log::SetLevel(Level level) {
    g_level = level;
}
Log::Level Log::GetLevel() {
    return g_level;
}

// Names match exactly, in lower case; the output is left alone when none does.
bool Log::ParseLevel(std::string_view name, Level& out) {
    static constexpr std::pair<std::string_view, Level> names[] = {{"debug", Level::Debug},
                                                                   {"warning", Level::Warning},
                                                                   {"error", Level::Error},
                                                                   {"off", Level::Off}};
    for (const auto& [n, l] : names) {
        if (n == name) {
            out = l;
            return true;
        }
    }
    return false;
}

LogCapture::LogCapture(bool muteStderr) : _mute(muteStderr), _previous(g_capture) {
    g_capture = this;
}
// Captures must end in the reverse order of their start, as nested scopes do; otherwise g_capture
// would be set to one already gone.
LogCapture::~LogCapture() {
    g_capture = _previous;
}

int LogCapture::Count(std::string_view fragment, Log::Level level) const {
    // A line counts once however often it holds the fragment, and an empty fragment matches any
    // text.
    int n = 0;
    for (const auto& line : _lines) {
        if (line.level == level && line.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

int LogCapture::Count(std::string_view fragment) const {
    int n = 0;
    for (const auto& line : _lines) {
        if (line.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

} // namespace eng
