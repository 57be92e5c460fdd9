#pragma once

#include "engine/app/EngineConfig.h"

#include <filesystem>
#include <string>

namespace app {

// The folders the game reads its assets from, or why it cannot run. Each is the first of:
// $REEFDASH_ASSETS (or $REEFDASH_GENERATED_ASSETS) when set, and then that alone; the installed
// layout, found from `programFolder` (REEFDASH_ASSETS_FROM_PROGRAM, cmake/InstallDirs.cmake);
// the build tree, for a developer's build run where it was built. A folder counts only when it
// holds a few files every copy has: a missing or half-copied one would draw boxes.
struct AssetFolders {
    std::filesystem::path assets;
    std::filesystem::path generated;
    std::string error; // empty when both were found; else what was searched, for the player
};
AssetFolders FindAssetFolders(const std::filesystem::path& programFolder);
// Where an installation beside `programFolder` keeps the assets and the generated ones.
std::filesystem::path InstalledAssetFolder(const std::filesystem::path& programFolder);
// From the running program's folder.
AssetFolders FindAssetFolders();

// The game as the engine knows it: its names, the device identity namespace installed copies
// were made with, the game font (util/GameFonts.h), the preferences file, and the asset folders
// above (empty where none was found). The command line adds the rest (main.cpp).
eng::EngineConfig GameConfig();

} // namespace app
