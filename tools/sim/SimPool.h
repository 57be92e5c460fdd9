#pragma once

#include "tools/sim/SimRun.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace sim {

// Plays every plan, each in a process of its own forked from this one, `jobs` at a time; the
// results in the order of `plans`. A run whose process fails is reported through `problem` and
// left out. `scratch` holds the runs' data folders while they play.
std::vector<RunResult> PlayAll(const std::vector<RunPlan>& plans, int jobs,
                               const std::filesystem::path& scratch,
                               const std::function<void(const std::string&)>& problem);

} // namespace sim
