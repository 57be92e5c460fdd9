// reefdash-sim: the game's tables played by the bot, many seeded runs at once, summed up for
// the people who tune them (docs/designers.md).
#include "app/GameConfig.h"
#include "data/TableChecker.h"
#include "data/TableLoader.h"
#include "tools/sim/SimCharts.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/SimPool.h"
#include "tools/sim/SimReport.h"

#include <cstdio>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// What the runs need of every folder, read into `tables`, when all are fit to ship; else each
// problem on stderr. The runs play a folder over the game's assets, so the pictures it names
// are looked up there.
bool CheckFolders(const std::vector<fs::path>& folders, const fs::path& assets,
                  std::vector<sim::SimTables>& tables) {
    // Goes on through the folders after a problem, so one start reports them all. Unfit folders
    // get an entry too, which keeps `tables` in step with `folders`.
    bool fit = true;
    for (const fs::path& folder : folders) {
        const Dovr::CheckedTables checked = Dovr::TableChecker::Read(folder, assets);
        for (const std::string& problem : checked.problems) {
            std::cerr << "reefdash-sim: " << folder.string() << ": " << problem << "\n";
            fit = false;
        }
        tables.push_back(sim::TablesOf(folder, checked));
    }
    return fit;
}
} // namespace

// Exit status: ParseOptions' own if it gives one, 2 when the assets or tables can't be used, 1
// when a run or the charts failed, else 0.
int main(int argc, char** argv) {
    sim::SimOptions options;
    if (auto status = sim::ParseOptions(argc, argv, options)) return *status;
    const app::AssetFolders assets = app::FindAssetFolders();
    if (!assets.error.empty()) {
        std::cerr << "reefdash-sim: " << assets.error << "\n";
        return 2;
    }
    const fs::path shipped = assets.assets / std::string(Dovr::TableLoader::Folder);
    std::vector<fs::path> folders = options.tables;
    if (folders.empty()) folders = {shipped};
    // Simulating a broken folder would sum up a game nobody plays.
    std::vector<sim::SimTables> tables;
    if (!CheckFolders(folders, assets.assets, tables)) {
        std::cerr << "reefdash-sim: fix the tables first (reefdash --check-tables DIR)\n";
        return 2;
    }
    if (options.checkOnly) {
        for (const fs::path& folder : folders)
            std::cout << folder.string() << ": tables fit to ship\n";
        return 0;
    }

    std::error_code ec;
    fs::create_directories(options.out, ec);
    const fs::path scratch = options.out / "scratch";
    // Clears overlays that an interrupted start may have left; a missing folder is no error here.
    fs::remove_all(scratch, ec);
    std::vector<sim::RunPlan> plans;
    for (std::size_t t = 0; t < folders.size(); ++t) {
        // equivalent compares the folders themselves, not their spelling, so the shipped one under
        // another path still plays on the original assets. Any other folder, or a failed
        // comparison, gets a copy under its own index, so overlays don't collide.
        const fs::path folderAssets =
            fs::equivalent(folders[t], shipped, ec)
                ? assets.assets
                : sim::OverlayAssets(assets.assets, folders[t], scratch / std::to_string(t));
        // Each folder, mode and skill plays the same seeds, so they are compared on equal terms.
        // With seed 7 and 3 runs the seeds are 7, 8 and 9; two modes and two skills then make 12
        // plans per folder.
        for (sim::Mode mode : options.modes)
            for (float skill : options.skills)
                for (int i = 0; i < options.runs; ++i)
                    plans.push_back({folderAssets, assets.generated, folders[t].string(), mode,
                                     skill, options.seed + static_cast<std::uint64_t>(i)});
    }
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one job.
    const int jobs = options.jobs > 0
                         ? options.jobs
                         : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // A reported problem doesn't stop the report: the results that came back are still summed up,
    // and the exit status becomes 1.
    bool failed = false;
    const auto results = sim::PlayAll(plans, jobs, scratch, [&](const std::string& problem) {
        std::cerr << "reefdash-sim: " << problem << "\n";
        failed = true;
    });
    // Must wait for PlayAll to return, as the plans' asset paths can point into scratch.
    fs::remove_all(scratch, ec);
    const auto summaries = sim::Summarise(results, tables);
    sim::Print(summaries, std::cout);
    sim::WriteCsv(results, options.out / "runs.csv");
    sim::WriteJson(results, summaries, options.out / "runs.json");
    std::cout << "runs: " << (options.out / "runs.csv").string() << ", "
              << (options.out / "runs.json").string() << "\n";
    // The CSV and JSON come before this, so a chart error doesn't cost the run data.
    if (options.charts) {
        const std::string error = sim::DrawCharts(results, summaries, tables, options.out);
        if (!error.empty()) {
            std::cerr << "reefdash-sim: " << error << "\n";
            return 1;
        }
        std::cout << "charts: " << (options.out / "scores.png").string() << ", "
                  << (options.out / "difficulty.png").string() << "\n";
    }
    return failed ? 1 : 0;
}
