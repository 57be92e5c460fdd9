#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace app {

// Everything the command line can set. Flags that later features read stay here, so that
// `reefdash --help` is the one list of them.
struct Options {
    bool headless = false;
    // Draw offscreen and write the last frame to this PNG (no display needed).
    std::optional<std::filesystem::path> screenshot;
    long frames = -1; // -1: until the game quits
    std::optional<unsigned long long> seed;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::string> language; // "en" or "ko"
    std::string logLevel = "debug";
    // --autoplay[=SKILL]: a bot plays; SKILL (0..1, default 1) is the share of decisions it gets
    // right.
    std::optional<float> autoplay;
    // --autoplay-mode: which runs the bot starts, "either" (now and then crazy once it is
    // open), "normal" or "crazy".
    std::string autoplayMode = "either";
    bool noIntro = false;
    // Overrides the player service's address of the deployment settings.
    std::optional<std::string> serviceUrl;
    // The player the local game services report as signed in.
    std::optional<std::string> signedIn;
    // Deployment settings file, read alone; default app::DeploymentSettingsFiles().
    std::optional<std::filesystem::path> settingsFile;
    // --check-tables [DIR]: check the tables (the shipped ones when DIR is empty) and exit.
    bool checkTables = false;
    std::string tablesDir;
};

// Parses argv. Returns the exit status to leave with when the program should not run
// (0 after --help / --version, 2 after a bad flag or value, with a message on stderr).
std::optional<int> ParseOptions(int argc, char** argv, Options& out);

} // namespace app
