/*
 * Completes a configuration record, keeps it as the one in force for the process and passes it on
 * to the log, random, device, resource and preference parts. Later defaults build on earlier ones:
 * the application name gives the data folder, which gives the configuration folder and the device
 * namespace, so the steps of WithDefaults must keep their order.
 */
#include "engine/app/EngineConfig.h"

#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"

#include <string_view>

namespace eng {
namespace {
constexpr const char* kDefaultName = "Untitled";
constexpr const char* kDefaultFolder = "untitled";

bool IsOneComponent(std::string_view name) {
    // The length is given because the view would otherwise end at the NUL and only '/' would be
    // looked for.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// ASCII only, whatever the locale: the folder must not move when the player's does.
char FolderChar(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    const bool kept =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    return kept ? c : '-';
}

// Works byte by byte: "My Game!" gives "my-game-", and each byte of a non-ASCII letter becomes its
// own '-'. A name such as ".." comes through unchanged, fails the check and gives way to the
// default folder.
std::string FolderNameFor(std::string_view applicationName) {
    std::string folder;
    for (char c : applicationName)
        folder += FolderChar(c);
    return IsOneComponent(folder) ? folder : kDefaultFolder;
}

EngineConfig WithDefaults(EngineConfig config) {
    if (config.applicationName.empty()) config.applicationName = kDefaultName;
    if (config.windowTitle.empty()) config.windowTitle = config.applicationName;
    // An empty name fails this test too, but is replaced without an error.
    if (!IsOneComponent(config.dataFolderName)) {
        const std::string derived = FolderNameFor(config.applicationName);
        if (!config.dataFolderName.empty()) {
            Log::Error("Engine: \"" + config.dataFolderName +
                       "\" is not a single folder name; the data folder is \"" + derived + "\"");
        }
        config.dataFolderName = derived;
    }
    if (!IsOneComponent(config.configFolderName)) {
        if (!config.configFolderName.empty()) {
            Log::Error("Engine: \"" + config.configFolderName +
                       "\" is not a single folder name; the configuration folder is \"" +
                       config.dataFolderName + "\"");
        }
        config.configFolderName = config.dataFolderName;
    }
    if (config.deviceIdentityNamespace.empty())
        config.deviceIdentityNamespace = config.dataFolderName + "-device-v1";
    return config;
}

EngineConfig& InForce() {
    static EngineConfig config = WithDefaults({});
    return config;
}

std::uint64_t g_generation = 0;
} // namespace

void Configure(const EngineConfig& config) {
    Log::SetLevel(config.logLevel); // first, so that what follows logs at the level asked for
    InForce() = WithDefaults(config);
    ++g_generation;
    // Without a seed the generator is left as it is.
    if (config.seed) Random::Seed(*config.seed);
    // Without their overrides these read the configuration, and forget what they cached.
    Device::SetDataDirectory(std::nullopt);
    Device::SetConfigDirectory(std::nullopt);
    Device::SetLanguageOverride(std::nullopt);
    Resources::SetRoot({});
    Resources::SetGeneratedRoot({});
    // Must follow the reset of the data directory above, which decides where the file goes. An
    // absolute preferencesFile replaces the directory when the two are joined.
    if (!config.preferencesFile.empty())
        PlayerPrefs::Open(Device::DataDirectory() / config.preferencesFile);
}

const EngineConfig& Configuration() {
    return InForce();
}

std::uint64_t ConfigurationGeneration() {
    return g_generation;
}

} // namespace eng
