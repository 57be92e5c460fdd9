/*
 * Declares the command line with CLI11 and fills a SimOptions from it. Options with a plain
 * default bind straight to the caller's struct, so a field keeps its value when its option is
 * absent. Modes, table folders and the chart switch go through local variables and are copied over
 * once parsing has succeeded.
 */
#include "tools/sim/SimOptions.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace sim {

// No value means carry on; a value is the exit status to stop with. After an error, some fields of
// out may already have changed.
std::optional<int> ParseOptions(int argc, char** argv, SimOptions& out) {
    CLI::App cli{"reefdash-sim: plays seeded headless runs of Reefdash with the bot and sums "
                 "them up per mode and skill, with charts.",
                 "reefdash-sim"};
    std::vector<std::string> modes;
    std::filesystem::path tables;
    std::vector<std::filesystem::path> compare;
    cli.add_option("--runs", out.runs, "Runs per table folder, mode and skill")
        ->check(CLI::Range(1, 1000000));
    cli.add_option("--skill", out.skills,
                   "Bot skills, comma-separated: the chance that each decision is right (0 to 1)")
        ->delimiter(',')
        ->check(CLI::Range(0.0f, 1.0f));
    cli.add_option("--mode", modes, "Modes, comma-separated: normal, crazy")
        ->delimiter(',')
        ->check(CLI::IsMember({"normal", "crazy"}));
    auto* one = cli.add_option("--tables", tables, "Table folder (default: the shipped tables)")
                    ->check(CLI::ExistingDirectory);
    // Exactly two existing folders, and not together with --tables: both options fill the same
    // list.
    cli.add_option("--compare", compare, "Two table folders, OLD NEW, simulated side by side")
        ->expected(2)
        ->check(CLI::ExistingDirectory)
        ->excludes(one);
    cli.add_option("--jobs", out.jobs, "Runs played at once (default: one per processor)")
        ->check(CLI::Range(1, 1024));
    cli.add_option("--seed", out.seed, "First seed: run i of each group plays with seed + i");
    cli.add_option("--out", out.out, "Folder for runs.csv, runs.json and the charts");
    cli.add_flag("--check-tables", out.checkOnly,
                 "Only check the table folders (exit 2 when one has a problem)");
    bool noCharts = false;
    cli.add_flag("--no-charts", noCharts, "Leave out the charts");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp derives from ParseError, so its handler has to come first or asking for help
        // would be reported as an error. exit() prints the help text and gives status 0.
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "reefdash-sim: " << e.what()
                  << "\nRun 'reefdash-sim --help' for the list of options.\n";
        return 2;
    }
    // The defaults are cleared only when modes were named. The membership check lets just two
    // words through, so anything that is not crazy is normal.
    if (!modes.empty()) {
        out.modes.clear();
        for (const std::string& mode : modes)
            out.modes.push_back(mode == "crazy" ? Mode::Crazy : Mode::Normal);
    }
    if (!tables.empty()) out.tables = {tables};
    if (!compare.empty()) out.tables = compare;
    out.charts = !noCharts;
    return std::nullopt;
}

} // namespace sim
