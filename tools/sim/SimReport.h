#pragma once

#include "tools/sim/SimRun.h"
#include "tools/sim/SimTables.h"

#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace sim {

// The runs of one table folder, mode and skill, summed up.
struct Summary {
    std::string tables;
    Mode mode = Mode::Normal;
    float skill = 1;
    int runs = 0;
    int p10 = 0, median = 0, p90 = 0; // score
    long medianObstacles = 0;
    double medianSeconds = 0;
    double thorn = 0, countdown = 0, cut = 0; // shares of the runs, by what ended them
    double afterRevive = 0;                   // share of the runs that ended after a revive
    double reach50 = 0;                       // share of the runs scoring 50 or more
    std::map<std::string, double> medals;     // picture name ("none") -> share of the runs
    // Per character: the run, in seed order, after which a player of this skill playing these
    // runs one after another has it; 0 when always available, -1 when not within these runs.
    std::vector<std::pair<std::string, int>> unlocks;
};

// One summary per table folder, mode and skill, in the order the results come.
std::vector<Summary> Summarise(const std::vector<RunResult>& results,
                               const std::vector<SimTables>& tables);

void Print(const std::vector<Summary>& summaries, std::ostream& out);
void WriteCsv(const std::vector<RunResult>& results, const std::filesystem::path& file);
void WriteJson(const std::vector<RunResult>& results, const std::vector<Summary>& summaries,
               const std::filesystem::path& file);

} // namespace sim
