#pragma once

#include "tools/sim/SimTables.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct SimOptions {
    int runs = 100; // per table folder, mode and skill
    std::vector<float> skills{0.9f, 1.0f};
    std::vector<Mode> modes{Mode::Normal, Mode::Crazy};
    std::vector<std::filesystem::path> tables; // none: the shipped ones; two with --compare
    int jobs = 0;                              // 0: one per processor
    std::uint64_t seed = 1;                    // run i plays with seed + i
    std::filesystem::path out = "sim-out";
    bool checkOnly = false;
    bool charts = true;
};

// Fills `out` from the command line; an exit status when the program should stop (help, or a
// bad command line: 2, said on stderr).
std::optional<int> ParseOptions(int argc, char** argv, SimOptions& out);

} // namespace sim
