/*
 * Process entry: main sets process-wide state, fills a ServiceConfig with defaults, and lets
 * environment variables and command-line flags overwrite them. It then either copies the database
 * and exits or hands the config and a log sink to Serve. Serve blocks in the service's Run on the
 * main thread while a watcher thread waits for signals and asks it to stop. The exit status is 0
 * after a clean stop, 2 for bad arguments and 1 for other failures to start or serve.
 */
#include "server/LogLine.h"
#include "server/PlayerService.h"
#include "server/SqliteStore.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// With XDG_DATA_HOME=/data this gives /data/reefdash/player-service.sqlite; unset or empty, a file
// in the working directory.
std::string DefaultDbPath() {
    const char* data_home = std::getenv("XDG_DATA_HOME");
    if (!data_home || !*data_home) return "player-service.sqlite";
    std::filesystem::path dir = std::filesystem::path(data_home) / "reefdash";
    std::error_code error;
    // The error_code overload keeps a failure here from throwing. The path is only a default; if
    // it is served from and the directory is missing, opening the store throws with the reason.
    std::filesystem::create_directories(dir, error);
    return (dir / "player-service.sqlite").string();
}

struct LogOptions {
    std::string file; // empty: stderr
    // 64 MiB (67,108,864 bytes); passed on only when `file` is set.
    size_t rotate_bytes = 64 << 20;
};

// Each flag can also come from REEFDASH_SERVICE_<FLAG>, e.g. REEFDASH_SERVICE_LOG_FILE.
template <typename Option> Option* FromEnv(Option* option) {
    std::string name = "REEFDASH_SERVICE_";
    for (char c : option->get_name(false, true)) {
        // Drops both leading dashes, because the prefix already ends in an underscore: --log-file
        // adds LOG, then _, then FILE. get_name joins several names with commas, so an option
        // passed here should have just one.
        if (c == '-' && name.back() == '_') continue;
        name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return option->envname(name);
}

// The options keep references to `config` and `log`, which must outlive parsing.
// capture_default_str copies the current value into the help text, so defaults have to be assigned
// before this call.
void AddOptions(CLI::App& app, player_service::ServiceConfig& config, LogOptions& log) {
    FromEnv(app.add_option("--bind", config.bind, "Address to listen on"))->capture_default_str();
    FromEnv(app.add_option("--port", config.port, "TCP port (0: any free port)"))
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    FromEnv(app.add_option("--store", config.store,
                           "SQLite file, or PostgreSQL URI (postgresql://...)"))
        ->capture_default_str();
    FromEnv(app.add_option("--db", config.store, "SQLite file (the same as --store)"));
    FromEnv(app.add_option("--threads", config.threads, "Event threads (0: one per core)"))
        ->capture_default_str();
    FromEnv(app.add_option("--workers", config.workers,
                           "Threads answering requests while their connections wait"))
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    auto& limits = config.connections;
    FromEnv(app.add_option("--max-connections", limits.max_connections,
                           "Connections held at once; more are closed on arrival"))
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    FromEnv(app.add_option("--idle-timeout", limits.idle_timeout_seconds,
                           "Seconds an idle keep-alive connection is kept"))
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    FromEnv(app.add_option("--request-timeout", limits.request_timeout_seconds,
                           "Seconds a request may take to arrive and be answered"))
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    FromEnv(app.add_option("--tls-cert", config.tls_cert_file,
                           "PEM certificate (chain): serve HTTPS only"))
        ->check(CLI::ExistingFile);
    FromEnv(app.add_option("--tls-key", config.tls_key_file, "PEM private key of --tls-cert"))
        ->check(CLI::ExistingFile);
    // The delimiter lets one string carry several origins, as the environment variable must: "a,b"
    // becomes two entries.
    FromEnv(app.add_option("--cors-origin", config.cors_origins,
                           "Web origin allowed to call it from a page (repeatable; * for any)"))
        ->delimiter(',');
    FromEnv(app.add_option("--register-rate", config.register_rate.per_second,
                           "Registrations a second per client address (0: no limit)"))
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    FromEnv(app.add_option("--register-burst", config.register_rate.burst,
                           "Registrations a client address may make at once"))
        ->check(CLI::Range(1.0, 1e9))
        ->capture_default_str();
    FromEnv(app.add_option("--log-file", log.file, "Log to this file instead of stderr"));
    FromEnv(app.add_option("--log-max-bytes", log.rotate_bytes,
                           "Rotate the log file past this size (one old file is kept)"))
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
}

// Runs the service until SIGTERM or SIGINT; SIGHUP reopens the log file. Signals are taken by
// one thread so that nothing runs inside a signal handler; the threads started later inherit
// the blocked mask.
int Serve(const player_service::ServiceConfig& config, player_service::LogSink& sink) {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&signals, signal);
    // Must precede the service and the watcher. A thread left with these signals unblocked could
    // be handed a SIGTERM, whose default action ends the process without a clean stop; sigwait
    // also needs them blocked.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    player_service::PlayerService service(config);
    const int port = service.Bind();
    if (port < 0) {
        std::cerr << "player-service: cannot listen on " << config.bind << ":" << config.port
                  << std::endl;
        return 1;
    }
    // Uses the port Bind returned, since with --port 0 the configured one says nothing.
    sink.Write("listening on " + config.bind + ":" + std::to_string(port));
    std::thread watcher([&service, &signals, &sink] {
        // Nothing may leave a thread. One that cannot stop the service ends the process instead
        // of leaving it deaf to signals: the store is safe against being killed.
        try {
            int signal = 0;
            // SIGHUP goes round again; SIGTERM, SIGINT or a sigwait error leaves the loop and
            // stops the service.
            while (sigwait(&signals, &signal) == 0 && signal == SIGHUP) {
                sink.Reopen();
                sink.Write("reopened the log on SIGHUP");
            }
            sink.Write("stopping on signal " + std::to_string(signal));
            service.Stop();
        } catch (const std::exception& error) {
            player_service::WriteLogLine(STDERR_FILENO,
                                         "player-service: cannot stop: ", error.what());
            std::_Exit(1);
        }
    });
    service.Run();
    // If Run returned without a signal, the watcher still sits in sigwait and join would hang. The
    // handle stays valid until join, even if the thread has finished. The join must come before
    // returning, as the watcher holds references to locals here.
    pthread_kill(watcher.native_handle(), SIGTERM); // no-op when a signal already came
    watcher.join();
    sink.Write("stopped");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Everything the service creates holds or may hold players' keys: owner only.
    ::umask(S_IRWXG | S_IRWXO);
    player_service::SqliteStore::ConfigureSqlite();
    player_service::ServiceConfig config;
    config.store = DefaultDbPath();
    config.register_rate.per_second = player_service::RateLimitConfig::kServiceRate;
    LogOptions log;
    CLI::App app{"Reefdash player service: accounts and stored values over HTTP"};
    app.set_version_flag("--version", "reefdash-player-service " REEFDASH_VERSION);
    AddOptions(app, config, log);
    std::string backup_dest;
    CLI::App* backup =
        app.add_subcommand("backup", "Copy the SQLite store to DEST while it serves, then exit");
    backup->add_option("DEST", backup_dest, "File to write (mode 0600)")->required();
    try {
        // Help and version requests derive from ParseError in CLI11, so their handlers come first;
        // otherwise --help would exit with 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        app.exit(error);
        return 2;
    }
    // Returns before the log is opened or a port bound, so a backup can run beside a serving
    // process.
    if (backup->parsed()) return player_service::BackupSqlite(config.store, backup_dest);

    player_service::AllowManyConnections();
    try {
        auto sink = log.file.empty()
                        ? std::make_unique<player_service::LogSink>()
                        : std::make_unique<player_service::LogSink>(log.file, log.rotate_bytes);
        // Captures the local `sink` by reference while `config` outlives it: nothing may call
        // config.log once this block is left. Serve destroys its service before returning.
        config.log = [&sink](const std::string& line) { sink->Write(line); };
        return Serve(config, *sink);
    } catch (const std::exception& error) {
        // Written to stderr directly, because unwinding has already destroyed the sink, if it was
        // ever built.
        std::cerr << "player-service: " << error.what() << std::endl;
        return 1;
    }
}
