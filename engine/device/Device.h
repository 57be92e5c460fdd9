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

    bool operator==(const LocalDateTime&) const = default;
};

// Wall-clock time. Tests (and the headless backend) can set it; otherwise it is the system's.
// Main thread only, like Device.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint UtcNow();
    static LocalDateTime LocalNow();
    static LocalDateTime ToLocal(TimePoint t);
    // Fixes the clock at `t` (it stays there until Advance or Reset).
    static void Set(TimePoint t);
    // Moves a fixed clock; a running one is fixed at now + `by`, so no step is lost.
    static void Advance(std::chrono::seconds by);
    static void Reset();
};

// What the game reads of the device, and the few things it asks of it. The language and the
// data directory come from the engine's configuration (EngineConfig); their overrides are
// test hooks, which eng::Configure() clears. Main thread only.
class Device {
public:
    // The override, else EngineConfig::language, else the language of the locale: the first
    // non-empty of LC_ALL, LC_MESSAGES, LANG, cut before '_', '.' or '@' and lower-cased
    // ("ko_KR.UTF-8" gives "ko"). "C", "POSIX", nothing, or anything but 2-3 letters gives "en".
    static std::string Language();
    static void SetLanguageOverride(std::optional<std::string> language);

    // Stable identifier of this device and user for this program: an HMAC, keyed with a
    // random secret of this user's ("device_secret" in the configuration directory,
    // owner-only), of EngineConfig::deviceIdentityNamespace, the machine id and the user, so
    // other local users cannot compute it. Kept in the data directory once made ("device_id",
    // owner-only) and never made again while there; remade the same after a reinstall, as the
    // secret outlives the data directory. Treat it as a secret: never log it.
    static std::string UniqueIdentifier();
    static void SetUniqueIdentifierOverride(std::optional<std::string> id);

    // Where preferences and other per-user files live: the override, else
    // EngineConfig::dataDirectory, else $XDG_DATA_HOME/<data folder name> (or
    // ~/.local/share/<data folder name>). Created owner-only (0700) on first use; a folder that
    // cannot be made is logged once and returned all the same.
    static std::filesystem::path DataDirectory();
    static void SetDataDirectory(std::optional<std::filesystem::path> dir);

    // Where per-user settings and secrets live: the override, else
    // EngineConfig::configDirectory, else $XDG_CONFIG_HOME/<config folder name> (or
    // ~/.config/<config folder name>). Made only when something is stored there.
    static std::filesystem::path ConfigDirectory();
    static void SetConfigDirectory(std::optional<std::filesystem::path> dir);
    // Where per-user state that is neither settings nor data lives (the log):
    // $XDG_STATE_HOME/<data folder name> (or ~/.local/state/<data folder name>). Not made here.
    static std::filesystem::path StateDirectory();

    // Opens an https: address (with a host) or a mailto: link in the desktop's handler.
    // Only printable ASCII without spaces is accepted; anything else is refused and logged.
    // The launcher is the platform's (OpenPlatform installs SDL's); without one nothing opens
    // and a warning says so. Returns whether a handler was started.
    static bool OpenURL(std::string_view url);
    // Sets the launcher (the platform; tests record calls instead of starting programs).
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

    // Forgets every override, hook, cached value and the quit request, as at process start
    // (tests begin with it to read the identifier as a fresh process would). The engine's
    // configuration stays.
    static void Reset();
};

} // namespace eng
