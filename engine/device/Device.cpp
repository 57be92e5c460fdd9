/*
 * Answers the game's questions about the device and carries out its requests, all through one
 * global state of overrides, hooks and cached values. Settings are looked up in a fixed order:
 * override, engine configuration, environment, then a fallback. The identifier depends on both the
 * data and the configuration directory, so changing either drops the cached one. Opening links and
 * vibrating are handed to installed hooks, and quitting is a flag for others to poll.
 */
#include "engine/device/Device.h"

#include "engine/app/EngineConfig.h"
#include "engine/core/Log.h"
#include "engine/device/DeviceIdentity.h"
#include "engine/device/SafeFile.h"
#include "engine/device/UrlLauncher.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace eng {
namespace fs = std::filesystem;
namespace {

// An empty optional means "not set", so a default-built state is the state at process start; Reset
// relies on that.
struct DeviceState {
    std::optional<std::string> language;
    std::optional<std::string> idOverride;
    std::optional<std::string> id; // read or made once per data directory
    std::optional<fs::path> dataDirectory;
    std::optional<fs::path> configDirectory;
    fs::path createdDirectory; // last data directory created (or tried), so errors log once
    Device::UrlOpener opener;
    Device::Vibrator vibrator;
    bool quitRequested = false;
};
DeviceState g_device;

// A variable set to the empty string counts as unset, so lookups move on to the next choice.
const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// "C" and "POSIX" fall out as too short or too long to be a language code.
std::string LanguageOf(std::string_view locale) {
    // Without a separator find_first_of gives npos and the whole text is the code; "pt_BR.UTF-8"
    // gives "pt".
    const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
    const bool letters =
        std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
    if (code.size() < 2 || code.size() > 3 || !letters) return "en";
    std::string language(code);
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return language;
}

fs::path HomeDirectory() {
    if (const char* home = Env("HOME")) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // A return of 0 with found still null means that the user has no entry. The strings of the
    // entry lie in buffer, so pw_dir has to be copied into the returned path before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir) {
        return found->pw_dir;
    }
    return {};
}

// $<variable>/<folder>, else ~/<under home>/<folder>.
fs::path XdgFolder(const char* variable, const char* underHome, const fs::path& folder) {
    // The XDG rules say a relative value is to be ignored.
    if (const char* xdg = Env(variable); xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / folder;
    }
    const fs::path home = HomeDirectory();
    // Without any home, the working folder is the only place left.
    return home.empty() ? folder : home / underHome / folder;
}

fs::path ConfiguredDataDirectory() {
    const EngineConfig& config = Configuration();
    if (config.dataDirectory) return *config.dataDirectory;
    return XdgFolder("XDG_DATA_HOME", ".local/share", config.dataFolderName);
}

} // namespace

std::string Device::Language() {
    if (g_device.language) return *g_device.language;
    // Returned as configured, without the cutting and lower-casing that a locale gets.
    if (Configuration().language) return *Configuration().language;
    // The first variable that is set decides, even if it names no language: LC_ALL=C with
    // LANG=ko_KR.UTF-8 gives "en".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* locale = Env(name)) return LanguageOf(locale);
    }
    return "en";
}

void Device::SetLanguageOverride(std::optional<std::string> language) {
    g_device.language = std::move(language);
}

std::string Device::UniqueIdentifier() {
    if (g_device.idOverride) return *g_device.idOverride;
    // An empty result is cached as well, so a failed attempt is not repeated until a directory is
    // set or the state is reset.
    if (!g_device.id) {
        // Calling DataDirectory() here also makes the folder that the identifier is about to be
        // stored in.
        g_device.id = device_identity::LoadOrCreate(DataDirectory() / "device_id",
                                                    ConfigDirectory() / "device_secret",
                                                    {"/etc/machine-id", "/var/lib/dbus/machine-id"},
                                                    Configuration().deviceIdentityNamespace);
    }
    return *g_device.id;
}

void Device::SetUniqueIdentifierOverride(std::optional<std::string> id) {
    g_device.idOverride = std::move(id);
}

fs::path Device::DataDirectory() {
    fs::path dir = g_device.dataDirectory ? *g_device.dataDirectory : ConfiguredDataDirectory();
    // Compares with the last folder tried, so repeated calls skip the file system; switching to
    // another folder and back tries again.
    if (dir != g_device.createdDirectory) {
        // Recorded before the attempt, so that a failure is not logged again on the next call.
        g_device.createdDirectory = dir;
        std::error_code ec;
        if (!CreateOwnerOnlyFolder(dir, ec)) {
            Log::Error("Device: cannot create the data directory " + dir.string() + " (" +
                       ec.message() + ")");
        }
    }
    return dir;
}

void Device::SetDataDirectory(std::optional<fs::path> dir) {
    g_device.dataDirectory = std::move(dir);
    // The identifier is read from a file in this directory, so the cached one may not match the
    // new place.
    g_device.id.reset();
}

fs::path Device::ConfigDirectory() {
    if (g_device.configDirectory) return *g_device.configDirectory;
    const EngineConfig& config = Configuration();
    if (config.configDirectory) return *config.configDirectory;
    return XdgFolder("XDG_CONFIG_HOME", ".config", config.configFolderName);
}

fs::path Device::StateDirectory() {
    return XdgFolder("XDG_STATE_HOME", ".local/state", Configuration().dataFolderName);
}

void Device::SetConfigDirectory(std::optional<fs::path> dir) {
    g_device.configDirectory = std::move(dir);
    // The secret lives here, but an identifier already stored in the data directory still wins
    // over deriving one from the new secret.
    g_device.id.reset();
}

bool Device::OpenURL(std::string_view url) {
    // Checked before the opener is looked at, so a hook is given nothing but accepted addresses,
    // and a refusal is logged even when no opener is installed.
    if (!url_launcher::IsAllowed(url)) {
        Log::Warning("Device: refused to open \"" + url_launcher::Describe(url) + "\"");
        return false;
    }
    if (!g_device.opener) {
        Log::Warning("Device: no way to open links here; not opening " +
                     url_launcher::Describe(url));
        return false;
    }
    Log::Debug("Device: opening " + url_launcher::Describe(url));
    return g_device.opener(url);
}

void Device::SetUrlOpener(UrlOpener opener) {
    g_device.opener = std::move(opener);
}

void Device::Vibrate() {
    // Calling an empty std::function would throw, hence the test.
    if (g_device.vibrator) g_device.vibrator();
}

void Device::SetVibrator(Vibrator vibrator) {
    g_device.vibrator = std::move(vibrator);
}

void Device::Quit() {
    // Sets the flag and returns; the caller goes on running, and the request stands until it is
    // cleared or the state is reset.
    g_device.quitRequested = true;
}
bool Device::QuitRequested() {
    return g_device.quitRequested;
}
void Device::ClearQuitRequest() {
    g_device.quitRequested = false;
}

void Device::Reset() {
    // This also forgets the last folder tried, so the next DataDirectory() call creates or reports
    // it afresh.
    g_device = DeviceState{};
}

} // namespace eng
