#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// Local calendar time broken into fields, as the game reads it.
struct LocalDateTime {
    int year = 1970;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 4; // 0 = Sunday
};

// Wall-clock time. Tests (and the headless backend) can set it; otherwise it is the system's.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint UtcNow();
    static LocalDateTime LocalNow();
    static LocalDateTime ToLocal(TimePoint t);
    // Fixes the clock at `t` (it stays there until Advance or Reset).
    static void Set(TimePoint t);
    static void Advance(std::chrono::seconds by);
    static void Reset();
};

// What the game reads of the device, and the few things it asks of it.
class Device {
public:
    // Two-letter language code from the locale ("ko", "en", ...) unless overridden (--lang).
    static std::string Language();
    static void SetLanguageOverride(std::optional<std::string> language);

    // Stable identifier of this device and user for this game: a hash of the machine id and
    // the user, never the raw machine id. Kept in the data directory once made.
    static std::string UniqueIdentifier();
    static void SetUniqueIdentifierOverride(std::optional<std::string> id);

    // Where preferences and other per-user files live: $XDG_DATA_HOME/reefdash (or
    // ~/.local/share/reefdash) unless overridden (--data-dir). Created on first use.
    static std::filesystem::path DataDirectory();
    static void SetDataDirectory(std::optional<std::filesystem::path> dir);

    // Opens an https: address or a mailto: link in the desktop's handler, without a shell.
    // Anything else is refused and logged. Returns whether a handler was started.
    static bool OpenURL(std::string_view url);
    // Replaces the launcher (tests record calls instead of starting programs).
    using UrlOpener = std::function<bool(std::string_view url)>;
    static void SetUrlOpener(UrlOpener opener);

    // Vibration: a backend hook; nothing happens when none is installed.
    static void Vibrate();
    using Vibrator = std::function<void()>;
    static void SetVibrator(Vibrator vibrator);

    // Asks the engine to end the frame loop after the current frame.
    static void Quit();
    static bool QuitRequested();
    static void ClearQuitRequest();
};

} // namespace eng
