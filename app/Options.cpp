/*
 * Describes the command line to CLI11 and turns the outcome into an exit status, or nullopt when
 * the program should go on. Options are bound to the fields of the caller's Options, so parsing
 * fills them directly and a flag not given keeps the struct's default. Validators reject a bad
 * value by returning a message, which reaches the handlers at the end as an exception.
 */
#include "app/Options.h"

#include "engine/core/Log.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace app {
namespace {
// A whole number of at least 0 (or 1), named plainly in the error.
CLI::Validator WholeNumber(long long minimum) {
    return CLI::Validator(
        [minimum](std::string& text) -> std::string {
            // stoll throws for text without a number and for one beyond long long; both fall
            // through to the message. It also stops at the first odd character, hence the length
            // test: "12x" gives 12 with used = 2 of 3 and is refused.
            try {
                std::size_t used = 0;
                long long v = std::stoll(text, &used);
                if (used == text.size() && v >= minimum) return "";
            } catch (const std::exception&) {
            }
            return "expected a whole number of at least " + std::to_string(minimum) + ", got '" +
                   text + "'";
        },
        "N");
}

// An empty path would name the current folder (or nothing), never what the player meant.
const CLI::Validator kNotEmpty(
    [](const std::string& text) -> std::string {
        return text.empty() ? "expected a path, got an empty one" : "";
    },
    "PATH");
} // namespace

std::optional<int> ParseOptions(int argc, char** argv, Options& out) {
    CLI::App cli{"Reefdash: a one-touch arcade game. A small shark dashes between rotating rings.",
                 "reefdash"};
    cli.set_version_flag("--version", std::string("reefdash ") + REEFDASH_VERSION);
    cli.add_flag("--headless", out.headless, "Run without a window, on a virtual clock");
    cli.add_option("--frames", out.frames, "Stop after N frames")->check(WholeNumber(1));
    cli.add_option(
           "--screenshot", out.screenshot,
           "Draw offscreen and write the last frame as a PNG to FILE (with --frames, default 60)")
        ->check(kNotEmpty);
    cli.add_option("--seed", out.seed, "Seed every random draw, so that a run can be replayed")
        ->check(WholeNumber(0));
    cli.add_option("--data-dir", out.dataDir,
                   "Folder for saved progress (default: $XDG_DATA_HOME/reefdash)")
        ->check(kNotEmpty);
    cli.add_option("--lang", out.language, "Interface language on first launch")
        ->check(CLI::IsMember({"en", "ko"}));
    // The value is optional: a bare --autoplay takes the default string, 1, while no flag at all
    // leaves out.autoplay empty, which main reads as no bot.
    cli.add_option(
           "--autoplay", out.autoplay,
           "Let a bot play; SKILL (0 to 1, default 1) is the share of its decisions it gets right")
        ->expected(0, 1)
        ->default_str("1")
        ->type_name("[SKILL]")
        ->check(CLI::Range(0.0f, 1.0f));
    cli.add_option("--autoplay-mode", out.autoplayMode,
                   "Which runs the bot starts: either (now and then crazy, once open), normal or "
                   "crazy (normal runs until crazy mode opens)")
        ->check(CLI::IsMember({"either", "normal", "crazy"}));
    cli.add_flag("--no-intro", out.noIntro, "Start in the game, without the intro movie");
    // Not checked here, since whether plain http is allowed depends on the settings file, read
    // later; OverrideServiceUrl judges it.
    cli.add_option("--service-url", out.serviceUrl,
                   "Player service address (http:// or https://), instead of the deployment "
                   "settings' one")
        ->type_name("URL");
    cli.add_option("--signed-in", out.signedIn,
                   "Sign NAME in to the local game services (cloud restore, leaderboard)")
        ->type_name("NAME");
    cli.add_option("--settings", out.settingsFile,
                   "Deployment settings file, read alone (default: deployment.conf in "
                   "$XDG_CONFIG_HOME/reefdash, then in the data folder)")
        ->check(kNotEmpty);
    cli.add_option("--log-level", out.logLevel, "Lowest log level shown")
        ->check(CLI::IsMember({"debug", "warning", "error", "off"}));
    // Kept because a bare --check-tables leaves tablesDir empty, just as no flag does; only the
    // count after parsing tells them apart.
    auto* check =
        cli.add_option("--check-tables", out.tablesDir,
                       "Check the game's tables (in DIR, default the shipped ones), print one line "
                       "per problem and exit non-zero when there is any")
            ->expected(0, 1)
            ->type_name("[DIR]");
    // Help and version requests arrive as exceptions derived from ParseError, so they must be
    // caught first, or --help would end with status 2.
    try {
        cli.parse(argc, argv);
        out.checkTables = check->count() > 0;
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "reefdash: " << e.what()
                  << "\nRun 'reefdash --help' for the list of options.\n";
        return 2;
    }
    return std::nullopt;
}

} // namespace app
