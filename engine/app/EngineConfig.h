#pragma once

#include "engine/core/Log.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// Everything a program tells the engine about itself, in one record given to Configure().
// Each field has a neutral default, so a program that fills in nothing still runs: it is
// called "Untitled", keeps its files in ~/.local/share/untitled, reads resources from
// ./assets and draws no text (no font is named).
struct EngineConfig {
    // Titles the window and, where they are not given, names the data folder and the device
    // identity namespace. Empty: "Untitled".
    std::string applicationName = "Untitled";
    // Empty: the application name.
    std::string windowTitle;
    // The picture (a resource path) the desktop shows for the window. Empty: the system's.
    std::string windowIcon;
    // Full-canvas pictures (resource paths) the first frame shows, such as a backdrop behind a
    // spinner: a window rasterises them on worker threads as soon as it is open, while the
    // first scene is made, so that the first frame does not wait for them long.
    std::vector<std::string> firstPictures;

    // The folder for per-user files under $XDG_DATA_HOME (an absolute one), else under
    // ~/.local/share: a single path component. Empty: the application name lower-cased, with
    // anything but letters, digits, '.', '_' and '-' made '-'. Anything that is not one
    // component ("a/b", "..") is logged as an error and the derived name used instead.
    std::string dataFolderName;
    // Used as the data directory instead of the folder above (a --data-dir flag).
    std::optional<std::filesystem::path> dataDirectory;

    // The folder for per-user settings and secrets under $XDG_CONFIG_HOME (an absolute one),
    // else under ~/.config, apart from the data so that what is kept there outlives a wiped
    // data folder: a single path component. Empty: the data folder name. Anything that is not
    // one component is logged as an error and the data folder name used instead.
    std::string configFolderName;
    // Used as the configuration directory instead of the folder above.
    std::optional<std::filesystem::path> configDirectory;

    // Hashed into the device identifier (Device::UniqueIdentifier), so two programs on one
    // machine get different identifiers. Changing it gives every installation a new one.
    // Empty: "<data folder name>-device-v1".
    std::string deviceIdentityNamespace;

    // The font every text is drawn with, a regular and a bold face of one family: from the
    // folders by file name, else by family name through fontconfig, else any font that draws
    // `coverage` (eng::FindFontFiles, engine/backend/sdl/FontLookup.h).
    struct Fonts {
        std::vector<std::filesystem::path> folders; // searched in order
        std::string regular; // file name; the first folder holding it gives both faces
        std::string bold;    // in that folder; empty or missing: bold texts use the regular face
        std::string installHint;                // named in the error logged when no font is found
        std::vector<std::string> families = {}; // then these, in order
        std::string coverage = {};              // then a font drawing these characters (UTF-8)
    };
    Fonts fonts;

    // Resource paths are looked up in `assetFolder`, then in `generatedAssetFolder` (files made
    // at build time).
    std::filesystem::path assetFolder = "assets";
    std::filesystem::path generatedAssetFolder = "generated-assets";

    Log::Level logLevel = Log::Level::Debug;
    std::optional<std::uint64_t> seed;   // none: Random is seeded by the system
    std::optional<std::string> language; // used instead of the locale's (Device::Language)

    // The stored preferences (PlayerPrefs), relative to the data directory unless absolute.
    // Empty: the engine opens none and leaves PlayerPrefs::Open to the program.
    std::filesystem::path preferencesFile = "preferences.sqlite";

    enum class Output {
        Headless, // no window and no sound; a virtual clock
        Window,   // the desktop window, with sound
        Picture,  // drawn offscreen on the virtual clock, to be saved as a PNG
    };
    // Read by eng::OpenPlatform (engine/backend/sdl/Platform.h).
    Output output = Output::Headless;
};

// Applies `config` to the whole process and keeps it as the configuration in force: the log
// level and the seed at once, the preferences file opened (after the previous store is saved
// and closed), and the names, folders and fonts for the parts that read them. The test hooks
// that stand in for those settings (Device::SetDataDirectory, Device::SetConfigDirectory,
// Device::SetLanguageOverride, Resources::SetRoot, Resources::SetGeneratedRoot) are cleared.
//
// Call it once at start-up, before anything reads the data directory, a resource or a font:
// a program may then read its own files from the data directory, open its platform with
// eng::OpenPlatform() and build its Engine on the backend. Main thread only.
void Configure(const EngineConfig& config);

// The configuration in force, with every default filled in (the title, the folder name and
// the namespace are never empty; the data and configuration folder names are valid
// components). A program that
// never called Configure() reads the defaults.
const EngineConfig& Configuration();
// Counts the Configure() calls: what keeps something made from the configuration (the fonts)
// compares this number, not the record, to tell whether to make it again.
std::uint64_t ConfigurationGeneration();

} // namespace eng
