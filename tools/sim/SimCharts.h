#pragma once

#include "tools/sim/SimReport.h"
#include "tools/sim/SimTables.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// Draws with gnuplot, into `out`: scores.png (per mode, the share of runs reaching each score,
// one line per skill) and difficulty.png (per mode, what the balance rows set against the
// score, with each skill's median score marked). With two table folders each chart shows both,
// the first dashed. The data and the script stay beside the pictures. An error text when
// gnuplot cannot be run or fails; empty when both pictures were drawn.
std::string DrawCharts(const std::vector<RunResult>& results, const std::vector<Summary>& summaries,
                       const std::vector<SimTables>& tables, const std::filesystem::path& out);

} // namespace sim
