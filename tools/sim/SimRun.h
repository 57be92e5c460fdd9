#pragma once

#include "tools/sim/SimTables.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace sim {

// One run to play: a fresh player (no saved progress, crazy mode open for crazy runs) on the
// game's assets with the tables of `assets`/RemoteResources/SpreadResources.
struct RunPlan {
    std::filesystem::path assets, generatedAssets;
    std::string tablesName; // the table folder as the report names it
    Mode mode = Mode::Normal;
    float skill = 1;
    std::uint64_t seed = 0;
};

enum class Death { Thorn, Countdown, Cut };
std::string_view NameOf(Death death);

struct RunResult {
    std::string tables;
    Mode mode = Mode::Normal;
    float skill = 1;
    std::uint64_t seed = 0;
    int score = 0;
    long obstacles = 0;       // reached in the run
    double seconds = 0;       // of play, from the first dash to the end, the revive offer left out
    Death death = Death::Cut; // of the death that ended the run; Cut when it ran too long
    bool revived = false;     // it ended after a revive
    std::string medal;        // the medal's picture name; empty for none
};

// Game time after which a run is cut short: a bot that never errs would play on for hours.
constexpr double kLongestRunSeconds = 20 * 60;

// Plays `plan` in this process (the engine and the game's managers are process-wide: one run
// at a time, and a process afresh for each keeps runs independent of their order).
RunResult PlayRun(const RunPlan& plan, const std::filesystem::path& dataDir);

// A copy of the asset folder `assets` under `where`, with the tables of `tables` in place of
// its own.
std::filesystem::path OverlayAssets(const std::filesystem::path& assets,
                                    const std::filesystem::path& tables,
                                    const std::filesystem::path& where);

// One result as a line of text and back, to cross from a worker process.
std::string Encode(const RunResult& result);
std::optional<RunResult> Decode(const std::string& line);

} // namespace sim
