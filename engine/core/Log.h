#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The engine's log. Game debug lines carry their own "####> " prefix; the log adds nothing
// to the text so that tests can match lines exactly.
class Log {
public:
    enum class Level { Debug = 0, Warning = 1, Error = 2, Off = 3 };
    using Sink = std::function<void(Level, std::string_view)>;

    static void Debug(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(Level level, std::string_view text);

    // Lines below this level are dropped before they reach stderr (captures still see them).
    static void SetLevel(Level level);
    static Level GetLevel();
    // Parses "debug", "warning", "error" or "off"; false on anything else.
    static bool ParseLevel(std::string_view name, Level& out);

    // Also appends the lines that reach stderr to `file`, each after its UTC time, the file
    // created owner-only (its folder too). A line that would take it past `maxBytes` first
    // moves it to "<file>.1", replacing the one there, so two files of about `maxBytes` are the
    // most the log keeps. The text is written as given: callers never log a secret's value,
    // only its name. False, said on stderr, when the file cannot be opened; the log goes on
    // without it. Replaces the file opened before; CloseFile() ends it. Thread-safe.
    static constexpr std::uintmax_t kFileBytes = 1024 * 1024;
    static bool OpenFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kFileBytes);
    static void CloseFile();
};

// Collects every log line written while it lives; lines still reach stderr unless muted.
class LogCapture {
public:
    explicit LogCapture(bool muteStderr = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        Log::Level level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return _lines; }
    // Number of lines at `level` that contain `fragment`.
    int Count(std::string_view fragment, Log::Level level) const;
    // Number of lines at any level that contain `fragment`.
    int Count(std::string_view fragment) const;
    bool Contains(std::string_view fragment) const { return Count(fragment) > 0; }
    void Clear() { _lines.clear(); }

private:
    friend class Log;
    std::vector<Line> _lines;
    bool _mute;
    LogCapture* _previous;
};

} // namespace eng
